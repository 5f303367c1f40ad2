//! Every field type's vertex format, and bufkit's types for the packed formats: normalized 8- and 16-bit
//! integers, half floats, `unorm10-10-10-2` and `unorm8x4-bgra`, each converting from the plain Rust values a
//! user holds (`[f32; 4]` colours, raw bytes).

use super::{SameBytes, VertexAttributeType, VertexFormat};
use crate::types::Leaf;
use crate::{Vec2, Vec3, Vec4};

/// Types whose bytes are their `Leaf` encoding (4-byte scalars and their vectors): `repr(C)` or SIMD
/// vectors of their components in order, so that their memory is those bytes when their size is.
macro_rules! via_leaf {
    ($([$($gen:tt)*] $ty:ty => $format:ident;)*) => {
        via_leaf!(@ SameBytes::new(); $([$($gen)*] $ty => $format;)*);
    };
    (@ $same:expr; $([$($gen:tt)*] $ty:ty => $format:ident;)*) => {$(
        impl<$($gen)*> VertexAttributeType for $ty {
            const FORMAT: VertexFormat = VertexFormat::$format;
            const SAME_BYTES: Option<SameBytes<Self>> = $same;
            #[inline(always)]
            fn write_attribute(&self, out: &mut [u8]) {
                Leaf::put(self, out)
            }
        }
    )*};
}

via_leaf! {
    [] f32 => Float32;
    [] Vec2<f32> => Float32x2;
    [] Vec3<f32> => Float32x3;
    [] Vec4<f32> => Float32x4;
    [] u32 => Uint32;
    [] Vec2<u32> => Uint32x2;
    [] Vec3<u32> => Uint32x3;
    [] Vec4<u32> => Uint32x4;
    [] i32 => Sint32;
    [] Vec2<i32> => Sint32x2;
    [] Vec3<i32> => Sint32x3;
    [] Vec4<i32> => Sint32x4;
}

/// Integers, written little-endian.
macro_rules! integers {
    ($($ty:ty => $format:ident;)*) => {$(
        impl VertexAttributeType for $ty {
            const FORMAT: VertexFormat = VertexFormat::$format;
            const SAME_BYTES: Option<SameBytes<Self>> = SameBytes::new();
            #[inline(always)]
            fn write_attribute(&self, out: &mut [u8]) {
                let bytes = self.to_le_bytes();
                out[..bytes.len()].copy_from_slice(&bytes);
            }
        }
    )*};
}

integers! {
    u8 => Uint8;
    i8 => Sint8;
    u16 => Uint16;
    i16 => Sint16;
}

/// Arrays of integers and floats, written little-endian component by component (through `Raw`, whose one
/// generic loop per component type is checked once instead of once per array type).
macro_rules! arrays {
    ($($t:ty, $n:literal => $format:ident;)*) => {$(
        impl VertexAttributeType for [$t; $n] {
            const FORMAT: VertexFormat = VertexFormat::$format;
            const SAME_BYTES: Option<SameBytes<Self>> = SameBytes::new();
            #[inline(always)]
            fn write_attribute(&self, out: &mut [u8]) {
                self.write_attribute_raw(out)
            }
        }
    )*};
}

arrays! {
    u8, 2 => Uint8x2;
    u8, 4 => Uint8x4;
    i8, 2 => Sint8x2;
    i8, 4 => Sint8x4;
    u16, 2 => Uint16x2;
    u16, 4 => Uint16x4;
    i16, 2 => Sint16x2;
    i16, 4 => Sint16x4;
    f32, 2 => Float32x2;
    f32, 3 => Float32x3;
    f32, 4 => Float32x4;
    u32, 2 => Uint32x2;
    u32, 3 => Uint32x3;
    u32, 4 => Uint32x4;
    i32, 2 => Sint32x2;
    i32, 3 => Sint32x3;
    i32, 4 => Sint32x4;
}

/// `v` in [0, 1] to `0..=max`, rounded to the nearest; NaN is 0.
#[inline]
fn unorm(v: f32, max: f32) -> f32 {
    // `as` saturates and takes NaN to 0, so only the rounding is left to do.
    (v.clamp(0.0, 1.0) * max + 0.5) as u32 as f32
}

/// `v` in [-1, 1] to `-max..=max`, rounded to the nearest (halves away from zero); NaN is 0.
#[inline]
fn snorm(v: f32, max: f32) -> f32 {
    let x = v.clamp(-1.0, 1.0) * max;
    if x >= 0.0 {
        (x + 0.5) as i32 as f32
    } else {
        (x - 0.5) as i32 as f32
    }
}

macro_rules! normalized {
    ($($(#[$doc:meta])* $name:ident($t:ty; $n:literal), $convert:ident($max:literal) => $format:ident;)*) => {$(
        $(#[$doc])*
        #[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
        #[repr(transparent)]
        pub struct $name(pub [$t; $n]);

        impl $name {
            /// The value of these components, each in [-1, 1] (snorm) or [0, 1] (unorm), rounded to the
            /// nearest step; values outside are clamped, NaN is 0.
            pub fn from_f32s(v: [f32; $n]) -> Self {
                // Index loops: an iterator chain here would be compiled for every type of this table.
                let mut out = [0; $n];
                let mut i = 0;
                while i < $n {
                    out[i] = $convert(v[i], $max) as $t;
                    i += 1;
                }
                $name(out)
            }

            /// The components as the shader reads them.
            pub fn to_f32s(self) -> [f32; $n] {
                let mut out = [0.0; $n];
                let mut i = 0;
                while i < $n {
                    // WebGPU reads the most negative snorm as -1, as it reads -max.
                    out[i] = (self.0[i] as f32 / $max).max(-1.0);
                    i += 1;
                }
                out
            }
        }

        impl From<[$t; $n]> for $name {
            /// The raw components.
            fn from(v: [$t; $n]) -> Self {
                $name(v)
            }
        }

        impl From<[f32; $n]> for $name {
            /// As [`from_f32s`](Self::from_f32s).
            fn from(v: [f32; $n]) -> Self {
                Self::from_f32s(v)
            }
        }

        impl VertexAttributeType for $name {
            const FORMAT: VertexFormat = VertexFormat::$format;
            // `repr(transparent)` around the components the format reads.
            const SAME_BYTES: Option<SameBytes<Self>> = SameBytes::new();
            #[inline(always)]
            fn write_attribute(&self, out: &mut [u8]) {
                self.0.write_attribute_raw(out)
            }
        }
    )*};
}

/// Components written little-endian, whatever the format says they mean.
trait Raw {
    fn write_attribute_raw(&self, out: &mut [u8]);
}

macro_rules! raw {
    ($($t:ty),*) => {$(
        impl<const N: usize> Raw for [$t; N] {
            #[inline(always)]
            fn write_attribute_raw(&self, out: &mut [u8]) {
                const W: usize = core::mem::size_of::<$t>();
                for (dst, c) in out.chunks_exact_mut(W).zip(self) {
                    dst.copy_from_slice(&c.to_le_bytes());
                }
            }
        }
    )*};
}

raw!(u8, i8, u16, i16, f32, u32, i32);

normalized! {
    /// `unorm8`: one byte, read as an `f32` in [0, 1].
    Unorm8(u8; 1), unorm(255.0) => Unorm8;
    /// `unorm8x2`: two bytes, read as a `vec2<f32>` in [0, 1].
    Unorm8x2(u8; 2), unorm(255.0) => Unorm8x2;
    /// `unorm8x4`: four bytes, read as a `vec4<f32>` in [0, 1]; an RGBA colour of 8 bits a channel.
    ///
    /// ```
    /// use bufkit::vertex::Unorm8x4;
    /// assert_eq!(Unorm8x4::from([1.0, 0.5, 0.0, 2.0]), Unorm8x4([255, 128, 0, 255]));
    /// ```
    Unorm8x4(u8; 4), unorm(255.0) => Unorm8x4;
    /// `snorm8`: one signed byte, read as an `f32` in [-1, 1].
    Snorm8(i8; 1), snorm(127.0) => Snorm8;
    /// `snorm8x2`: two signed bytes, read as a `vec2<f32>` in [-1, 1].
    Snorm8x2(i8; 2), snorm(127.0) => Snorm8x2;
    /// `snorm8x4`: four signed bytes, read as a `vec4<f32>` in [-1, 1]; a packed normal or tangent.
    Snorm8x4(i8; 4), snorm(127.0) => Snorm8x4;
    /// `unorm16`: a `u16`, read as an `f32` in [0, 1].
    Unorm16(u16; 1), unorm(65535.0) => Unorm16;
    /// `unorm16x2`: two `u16`s, read as a `vec2<f32>` in [0, 1]; texture coordinates of 16 bits.
    Unorm16x2(u16; 2), unorm(65535.0) => Unorm16x2;
    /// `unorm16x4`: four `u16`s, read as a `vec4<f32>` in [0, 1].
    Unorm16x4(u16; 4), unorm(65535.0) => Unorm16x4;
    /// `snorm16`: an `i16`, read as an `f32` in [-1, 1].
    Snorm16(i16; 1), snorm(32767.0) => Snorm16;
    /// `snorm16x2`: two `i16`s, read as a `vec2<f32>` in [-1, 1].
    Snorm16x2(i16; 2), snorm(32767.0) => Snorm16x2;
    /// `snorm16x4`: four `i16`s, read as a `vec4<f32>` in [-1, 1].
    Snorm16x4(i16; 4), snorm(32767.0) => Snorm16x4;
}

/// The IEEE half-precision bits nearest to `v` (ties to even); beyond the largest half, infinity.
pub(crate) const fn f32_to_f16_bits(v: f32) -> u16 {
    let x = v.to_bits();
    let sign = ((x >> 16) & 0x8000) as u16;
    let exp = ((x >> 23) & 0xff) as i32;
    let man = x & 0x7f_ffff;
    if exp == 0xff {
        // Infinity stays infinity; NaN stays a (quiet) NaN.
        return sign | 0x7c00 | if man != 0 { 0x200 | (man >> 13) as u16 } else { 0 };
    }
    let e = exp - 127 + 15;
    if e >= 0x1f {
        return sign | 0x7c00;
    }
    if e <= 0 {
        // A half subnormal (or zero): the value is `m * 2^(e - 14 - 10)` with the implicit bit made explicit.
        if e < -10 {
            return sign;
        }
        let m = man | 0x80_0000;
        let shift = (14 - e) as u32;
        let half = 1u32 << (shift - 1);
        let rem = m & ((1u32 << shift) - 1);
        let mut r = m >> shift;
        if rem > half || (rem == half && (r & 1) == 1) {
            r += 1;
        }
        return sign | r as u16;
    }
    let rem = man & 0x1fff;
    // A carry out of the mantissa moves into the exponent, up to infinity: the right rounding.
    let mut r = ((e as u32) << 10) | (man >> 13);
    if rem > 0x1000 || (rem == 0x1000 && (r & 1) == 1) {
        r += 1;
    }
    sign | r as u16
}

/// The value of half-precision bits.
pub(crate) const fn f16_bits_to_f32(h: u16) -> f32 {
    let sign = ((h as u32) & 0x8000) << 16;
    let exp = ((h >> 10) & 0x1f) as u32;
    let man = (h & 0x3ff) as u32;
    let bits = if exp == 0x1f {
        sign | 0x7f80_0000 | (man << 13)
    } else if exp != 0 {
        sign | ((exp + 127 - 15) << 23) | (man << 13)
    } else if man == 0 {
        sign
    } else {
        // A subnormal: shift the mantissa up until its leading bit is the implicit one.
        let mut e = 127 - 15 + 1;
        let mut m = man;
        while m & 0x400 == 0 {
            m <<= 1;
            e -= 1;
        }
        sign | (e << 23) | ((m & 0x3ff) << 13)
    };
    f32::from_bits(bits)
}

macro_rules! halves {
    ($($(#[$doc:meta])* $name:ident($n:literal) => $format:ident;)*) => {$(
        $(#[$doc])*
        #[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
        #[repr(transparent)]
        pub struct $name(pub [u16; $n]);

        impl $name {
            /// The half floats nearest to these values (ties to even; beyond 65504, infinity).
            pub const fn from_f32s(v: [f32; $n]) -> Self {
                let mut out = [0; $n];
                let mut i = 0;
                while i < $n {
                    out[i] = f32_to_f16_bits(v[i]);
                    i += 1;
                }
                $name(out)
            }

            /// The values, as the shader reads them.
            pub const fn to_f32s(self) -> [f32; $n] {
                let mut out = [0.0; $n];
                let mut i = 0;
                while i < $n {
                    out[i] = f16_bits_to_f32(self.0[i]);
                    i += 1;
                }
                out
            }
        }

        impl From<[f32; $n]> for $name {
            /// As [`from_f32s`](Self::from_f32s).
            fn from(v: [f32; $n]) -> Self {
                Self::from_f32s(v)
            }
        }

        impl VertexAttributeType for $name {
            const FORMAT: VertexFormat = VertexFormat::$format;
            // `repr(transparent)` around the components the format reads.
            const SAME_BYTES: Option<SameBytes<Self>> = SameBytes::new();
            #[inline(always)]
            fn write_attribute(&self, out: &mut [u8]) {
                self.0.write_attribute_raw(out)
            }
        }
    )*};
}

halves! {
    /// `float16`: a half float (its IEEE bits), read as an `f32`.
    ///
    /// ```
    /// use bufkit::vertex::Float16;
    /// assert_eq!(Float16::from([1.5]).0, [0x3e00]);
    /// ```
    Float16(1) => Float16;
    /// `float16x2`: two half floats, read as a `vec2<f32>`.
    Float16x2(2) => Float16x2;
    /// `float16x4`: four half floats, read as a `vec4<f32>`.
    Float16x4(4) => Float16x4;
}

/// `unorm10-10-10-2`: red, green and blue of 10 bits and alpha of 2 in one little-endian `u32` (red in the
/// lowest bits), read as a `vec4<f32>` in [0, 1].
///
/// ```
/// use bufkit::vertex::Unorm10_10_10_2;
/// assert_eq!(Unorm10_10_10_2::from([1.0, 0.0, 0.0, 1.0]).0, 0x3ff | 3 << 30);
/// ```
#[allow(non_camel_case_types)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
#[repr(transparent)]
pub struct Unorm10_10_10_2(pub u32);

impl Unorm10_10_10_2 {
    /// The packed value of these components, each in [0, 1] (clamped; NaN is 0), rounded to the nearest step.
    pub fn from_f32s(v: [f32; 4]) -> Self {
        let r = unorm(v[0], 1023.0) as u32;
        let g = unorm(v[1], 1023.0) as u32;
        let b = unorm(v[2], 1023.0) as u32;
        let a = unorm(v[3], 3.0) as u32;
        Unorm10_10_10_2(r | g << 10 | b << 20 | a << 30)
    }

    /// The components as the shader reads them.
    pub fn to_f32s(self) -> [f32; 4] {
        let x = self.0;
        [
            (x & 0x3ff) as f32 / 1023.0,
            (x >> 10 & 0x3ff) as f32 / 1023.0,
            (x >> 20 & 0x3ff) as f32 / 1023.0,
            (x >> 30) as f32 / 3.0,
        ]
    }
}

impl From<[f32; 4]> for Unorm10_10_10_2 {
    /// As [`from_f32s`](Self::from_f32s).
    fn from(v: [f32; 4]) -> Self {
        Self::from_f32s(v)
    }
}

impl VertexAttributeType for Unorm10_10_10_2 {
    const FORMAT: VertexFormat = VertexFormat::Unorm10_10_10_2;
    // `repr(transparent)` around the `u32` written little-endian.
    const SAME_BYTES: Option<SameBytes<Self>> = SameBytes::new();
    #[inline(always)]
    fn write_attribute(&self, out: &mut [u8]) {
        out[..4].copy_from_slice(&self.0.to_le_bytes())
    }
}

/// `unorm8x4-bgra`: a colour of four bytes stored blue, green, red, alpha (the order of BGRA images and
/// surfaces), read by the shader as a `vec4<f32>` of red, green, blue, alpha in [0, 1].
///
/// The value holds the bytes in memory order; [`from_rgba`](Self::from_rgba) and `From<[f32; 4]>` take the
/// channels in the order the shader sees them.
///
/// ```
/// use bufkit::vertex::Unorm8x4Bgra;
/// assert_eq!(Unorm8x4Bgra::from_rgba([1, 2, 3, 4]).0, [3, 2, 1, 4]);
/// assert_eq!(Unorm8x4Bgra::from([1.0, 0.0, 0.0, 1.0]).0, [0, 0, 255, 255]);
/// ```
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
#[repr(transparent)]
pub struct Unorm8x4Bgra(pub [u8; 4]);

impl Unorm8x4Bgra {
    /// The value of bytes given red first.
    pub const fn from_rgba(c: [u8; 4]) -> Self {
        Unorm8x4Bgra([c[2], c[1], c[0], c[3]])
    }

    /// The bytes red first, as the shader sees them.
    pub const fn rgba(self) -> [u8; 4] {
        let c = self.0;
        [c[2], c[1], c[0], c[3]]
    }
}

impl From<[f32; 4]> for Unorm8x4Bgra {
    /// Red, green, blue and alpha, each in [0, 1] (clamped; NaN is 0), rounded to the nearest step.
    fn from(v: [f32; 4]) -> Self {
        Self::from_rgba(Unorm8x4::from_f32s(v).0)
    }
}

impl VertexAttributeType for Unorm8x4Bgra {
    const FORMAT: VertexFormat = VertexFormat::Unorm8x4Bgra;
    // `repr(transparent)` around the bytes in memory order.
    const SAME_BYTES: Option<SameBytes<Self>> = SameBytes::new();
    #[inline(always)]
    fn write_attribute(&self, out: &mut [u8]) {
        out[..4].copy_from_slice(&self.0)
    }
}

// glam's and mint's vectors, through the bufkit vector whose encoding they share.
#[allow(unused_macros)]
macro_rules! glam_vertex {
    ($glam:ident) => {
        via_leaf! {
            [] $glam::Vec2 => Float32x2;
            [] $glam::Vec3 => Float32x3;
            [] $glam::Vec4 => Float32x4;
            [] $glam::IVec2 => Sint32x2;
            [] $glam::IVec3 => Sint32x3;
            [] $glam::IVec4 => Sint32x4;
            [] $glam::UVec2 => Uint32x2;
            [] $glam::UVec3 => Uint32x3;
            [] $glam::UVec4 => Uint32x4;
        }
        // Sixteen bytes in memory, twelve in the buffer.
        via_leaf! { @ None; [] $glam::Vec3A => Float32x3; }
    };
}
crate::types::for_each_glam!(glam_vertex);

#[cfg(feature = "mint")]
via_leaf! {
    [] mint::Vector2<f32> => Float32x2;
    [] mint::Vector3<f32> => Float32x3;
    [] mint::Vector4<f32> => Float32x4;
    [] mint::Vector2<u32> => Uint32x2;
    [] mint::Vector3<u32> => Uint32x3;
    [] mint::Vector4<u32> => Uint32x4;
    [] mint::Vector2<i32> => Sint32x2;
    [] mint::Vector3<i32> => Sint32x3;
    [] mint::Vector4<i32> => Sint32x4;
}

/// A borrowed attribute is written as the value it borrows (its memory is an address).
impl<T: VertexAttributeType + ?Sized> VertexAttributeType for &T {
    const FORMAT: VertexFormat = T::FORMAT;
    #[inline(always)]
    fn write_attribute(&self, out: &mut [u8]) {
        (**self).write_attribute(out)
    }
}
