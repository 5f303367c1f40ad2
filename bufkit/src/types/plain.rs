//! Values whose memory already is their buffer encoding.
//!
//! On a little-endian target a `vec4<f32>` in memory is the same sixteen bytes that the GPU reads: a
//! `repr(C)` struct of 4-byte scalars, no padding. Copying it as one block instead of scalar by scalar makes
//! the encoders a handful of instructions, which lets the compiler inline a whole struct's `write_into`
//! into the buffer's `write` and decide every bounds check at compile time.
#![allow(unsafe_code)]

use super::{Mat2x2, Mat2x4, Mat3x2, Mat3x4, Mat4x2, Mat4x4, Scalar, Vec2, Vec3, Vec4};

/// A type whose bytes in memory are its buffer encoding on a little-endian target, and any bytes of whose
/// size are a valid value.
///
/// # Safety
/// Only for `repr(C)` aggregates of `f32`, `i32` and `u32` without padding (inside or at the end): every
/// byte of a value is initialised, and every bit pattern is a value.
pub unsafe trait Plain: Copy + 'static {
    /// The value's bytes, in memory order.
    #[inline(always)]
    fn bytes(&self) -> &[u8] {
        // SAFETY: `Self` has no padding (trait contract), so all `size_of::<Self>()` bytes behind the
        // reference are initialised, and `u8` has no alignment requirement.
        unsafe { core::slice::from_raw_parts(self as *const Self as *const u8, core::mem::size_of::<Self>()) }
    }

    /// The value whose bytes in memory are `src` (exactly `size_of::<Self>()` long, else a panic).
    #[inline(always)]
    fn from_bytes(src: &[u8]) -> Self {
        assert!(src.len() == core::mem::size_of::<Self>());
        // SAFETY: `src` holds enough bytes, `read_unaligned` has no alignment requirement, and every bit
        // pattern is a value of `Self` (trait contract).
        unsafe { core::ptr::read_unaligned(src.as_ptr() as *const Self) }
    }
}

// SAFETY: 4-byte scalars; every bit pattern is a value.
unsafe impl Plain for f32 {}
// SAFETY: as for f32.
unsafe impl Plain for i32 {}
// SAFETY: as for f32.
unsafe impl Plain for u32 {}
// SAFETY: `repr(C)` structs of two, three or four components of one scalar type (a sealed trait: f32, i32
// or u32), all of size and alignment 4, so without padding (the assertions below check it).
unsafe impl<T: Scalar> Plain for Vec2<T> {}
// SAFETY: as for Vec2.
unsafe impl<T: Scalar> Plain for Vec3<T> {}
// SAFETY: as for Vec2.
unsafe impl<T: Scalar> Plain for Vec4<T> {}

macro_rules! plain_matrix {
    ($($t:ident),*) => {$(
        // SAFETY: `repr(C)` around an array of `Vec2<f32>` or `Vec4<f32>` columns, which are plain and whose
        // size is a multiple of their alignment, so the array has no padding either.
        unsafe impl Plain for $t<f32> {}
    )*};
}
// Not the three-row matrices: their columns are padded to 16 bytes in a buffer, not in memory.
plain_matrix!(Mat2x2, Mat3x2, Mat4x2, Mat2x4, Mat3x4, Mat4x4);

macro_rules! no_padding {
    ($($t:ty = $size:literal),* $(,)?) => {$(
        const _: () = assert!(core::mem::size_of::<$t>() == $size);
    )*};
}
no_padding!(
    Vec2<f32> = 8, Vec2<i32> = 8, Vec2<u32> = 8,
    Vec3<f32> = 12, Vec3<i32> = 12, Vec3<u32> = 12,
    Vec4<f32> = 16, Vec4<i32> = 16, Vec4<u32> = 16,
    Mat2x2<f32> = 16, Mat3x2<f32> = 24, Mat4x2<f32> = 32,
    Mat2x4<f32> = 32, Mat3x4<f32> = 48, Mat4x4<f32> = 64,
);

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::vec::Vec;

    #[test]
    fn bytes_are_the_components_in_order_and_read_back() {
        let v = Vec3::new(1.5f32, -2.0, 3.25);
        let want: Vec<u8> = [1.5f32, -2.0, 3.25].iter().flat_map(|c| c.to_ne_bytes()).collect();
        assert_eq!(v.bytes(), &want[..]);
        assert_eq!(Vec3::<f32>::from_bytes(&want), v);
        let m = Mat3x2::from([[1.0f32, 2.0], [3.0, 4.0], [5.0, 6.0]]);
        assert_eq!(Mat3x2::<f32>::from_bytes(m.bytes()), m);
        assert_eq!(u32::from_bytes(&7u32.to_ne_bytes()), 7);
    }
}
