//! `matCxR<f32>`: C columns, each a vector of R components, column after column.

use super::{impl_leaf_io, Leaf, Vec2, Vec3, Vec4};
use crate::{Metadata, ShaderSize, ShaderType};

/// Encodes columns one after the other, `stride` bytes apart, zeroing each column's padding.
#[inline(always)]
fn put_columns<C: Leaf, const N: usize>(cols: &[C; N], dst: &mut [u8], stride: usize) {
    for (chunk, col) in dst.chunks_exact_mut(stride).zip(cols) {
        let (data, pad) = chunk.split_at_mut(C::SIZE);
        col.put(data);
        pad.fill(0);
    }
}

/// Decodes columns that lie `stride` bytes apart.
#[inline(always)]
fn get_columns<C: Leaf, const N: usize>(src: &[u8], stride: usize) -> [C; N] {
    core::array::from_fn(|i| C::get(&src[i * stride..]))
}

macro_rules! matrix {
    // Columns without padding in a buffer have the buffer's layout in memory: one copy on a little-endian
    // target. Three-row columns are padded in a buffer only, and go column by column.
    (@put_plain plain $self:ident $dst:ident) => {
        if cfg!(target_endian = "little") {
            $dst.copy_from_slice(super::Plain::bytes($self));
            return;
        }
    };
    (@put_plain padded $self:ident $dst:ident) => {};
    (@get_plain plain $src:ident) => {
        if cfg!(target_endian = "little") {
            return super::Plain::from_bytes($src);
        }
    };
    (@get_plain padded $src:ident) => {};
    ($name:ident, $c:literal, $r:literal, $col:ident, $align:literal, $col_stride:literal, $layout:ident) => {
        #[doc = concat!("WGSL's `mat", $c, "x", $r, "<f32>`: ", $c, " columns of `vec", $r,
            "<f32>`, column-major; alignment ", $align, ", size ", $c, " × ", $col_stride, " bytes.")]
        ///
        /// Converts from and into `[[f32; R]; C]` (an array of columns), the form that math libraries give
        /// for column-major matrices.
        ///
        /// ```
        #[doc = concat!("use bufkit::", stringify!($name), ";")]
        #[doc = concat!("let m = ", stringify!($name), "::from([[1.0f32; ", $r, "]; ", $c, "]);")]
        #[doc = concat!("assert_eq!(<[[f32; ", $r, "]; ", $c, "]>::from(m), [[1.0; ", $r, "]; ", $c, "]);")]
        /// ```
        #[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
        #[repr(C)]
        pub struct $name<T> {
            /// The columns, first to last.
            pub cols: [$col<T>; $c],
        }

        impl<T> $name<T> {
            /// A matrix of these columns.
            #[inline]
            pub const fn from_cols(cols: [$col<T>; $c]) -> Self {
                Self { cols }
            }
        }

        impl<T: Copy> From<[[T; $r]; $c]> for $name<T> {
            #[inline]
            fn from(a: [[T; $r]; $c]) -> Self {
                Self { cols: a.map($col::from) }
            }
        }

        impl<T: Copy> From<$name<T>> for [[T; $r]; $c] {
            #[inline]
            fn from(m: $name<T>) -> Self {
                m.cols.map(<[T; $r]>::from)
            }
        }

        impl<T: Copy> From<[$col<T>; $c]> for $name<T> {
            #[inline]
            fn from(cols: [$col<T>; $c]) -> Self {
                Self { cols }
            }
        }

        impl ShaderType for $name<f32> {
            type ExtraMetadata = ();
            const METADATA: Metadata<()> = Metadata::of_leaf($align, $c * $col_stride, $r != 3);
        }

        impl ShaderSize for $name<f32> {}

        impl Leaf for $name<f32> {
            const SIZE: usize = $c * $col_stride;
            #[inline(always)]
            fn put(&self, dst: &mut [u8]) {
                let dst = &mut dst[..$c * $col_stride];
                matrix!(@put_plain $layout self dst);
                put_columns(&self.cols, dst, $col_stride);
            }
            #[inline(always)]
            fn get(src: &[u8]) -> Self {
                let src = &src[..$c * $col_stride];
                matrix!(@get_plain $layout src);
                Self { cols: get_columns(src, $col_stride) }
            }
        }

        impl_leaf_io!([] $name<f32>);
    };
}

matrix!(Mat2x2, 2, 2, Vec2, 8, 8, plain);
matrix!(Mat3x2, 3, 2, Vec2, 8, 8, plain);
matrix!(Mat4x2, 4, 2, Vec2, 8, 8, plain);
matrix!(Mat2x3, 2, 3, Vec3, 16, 16, padded);
matrix!(Mat3x3, 3, 3, Vec3, 16, 16, padded);
matrix!(Mat4x3, 4, 3, Vec3, 16, 16, padded);
matrix!(Mat2x4, 2, 4, Vec4, 16, 16, plain);
matrix!(Mat3x4, 3, 4, Vec4, 16, 16, plain);
matrix!(Mat4x4, 4, 4, Vec4, 16, 16, plain);
