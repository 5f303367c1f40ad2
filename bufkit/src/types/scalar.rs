//! `f32`, `i32` and `u32`.

use super::{impl_leaf_io, Leaf};
use crate::{Metadata, ShaderSize, ShaderType};

mod sealed {
    pub trait Sealed {}
}

/// A scalar that WGSL can share with the host: `f32`, `i32` or `u32`; the component type of
/// [`Vec2`](crate::Vec2), [`Vec3`](crate::Vec3) and [`Vec4`](crate::Vec4).
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a component type of WGSL's vectors",
    label = "not `f32`, `i32` or `u32`",
    note = "WGSL's vectors hold `f32`, `i32` or `u32`: use `f32` for `f64`, `u32` for `bool` and `usize`, `i32` for \
            `isize`"
)]
pub trait Scalar: sealed::Sealed + super::Plain + Copy + ShaderSize + 'static {
    #[doc(hidden)]
    fn put(self, dst: &mut [u8]);
    #[doc(hidden)]
    fn get(src: &[u8]) -> Self;
}

macro_rules! scalar {
    ($($t:ty),*) => {$(
        impl sealed::Sealed for $t {}

        impl Scalar for $t {
            #[inline(always)]
            fn put(self, dst: &mut [u8]) {
                dst[..4].copy_from_slice(&self.to_le_bytes());
            }
            #[inline(always)]
            fn get(src: &[u8]) -> Self {
                let mut bytes = [0; 4];
                bytes.copy_from_slice(&src[..4]);
                <$t>::from_le_bytes(bytes)
            }
        }

        impl ShaderType for $t {
            type ExtraMetadata = ();
            const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, true);
        }

        impl ShaderSize for $t {}

        impl Leaf for $t {
            const SIZE: usize = 4;
            #[inline(always)]
            fn put(&self, dst: &mut [u8]) {
                Scalar::put(*self, dst)
            }
            #[inline(always)]
            fn get(src: &[u8]) -> Self {
                Scalar::get(src)
            }
        }

        impl_leaf_io!([] $t);
    )*};
}

scalar!(f32, i32, u32);
