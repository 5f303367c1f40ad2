//! `vec2<T>`, `vec3<T>` and `vec4<T>`.

use super::{impl_leaf_io, Leaf, Scalar};
use crate::{Metadata, ShaderSize, ShaderType};

macro_rules! vector {
    ($name:ident, $n:literal, $align:literal, $wgsl:literal, [$($field:ident $i:literal),+]) => {
        #[doc = concat!("WGSL's `", $wgsl, "<T>` for `T` of `f32`, `i32` or `u32`: alignment ", $align,
            ", size ", $n, " × 4 bytes.")]
        ///
        /// Converts from and into a plain array, so values of any math library convert in one call.
        ///
        /// ```
        #[doc = concat!("use bufkit::", stringify!($name), ";")]
        #[doc = concat!("let v = ", stringify!($name), "::from([1.0f32; ", $n, "]);")]
        #[doc = concat!("assert_eq!(<[f32; ", $n, "]>::from(v), [1.0; ", $n, "]);")]
        /// ```
        #[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
        #[repr(C)]
        pub struct $name<T> {
            $(
                #[doc = concat!("The `", stringify!($field), "` component.")]
                pub $field: T,
            )+
        }

        impl<T> $name<T> {
            /// A vector of these components.
            #[inline]
            pub const fn new($($field: T),+) -> Self {
                Self { $($field),+ }
            }
        }

        impl<T: Copy> $name<T> {
            /// The components as an array.
            #[inline]
            pub const fn to_array(self) -> [T; $n] {
                [$(self.$field),+]
            }
        }

        impl<T: Copy> From<[T; $n]> for $name<T> {
            #[inline]
            fn from(a: [T; $n]) -> Self {
                Self { $($field: a[$i]),+ }
            }
        }

        impl<T: Copy> From<$name<T>> for [T; $n] {
            #[inline]
            fn from(v: $name<T>) -> Self {
                v.to_array()
            }
        }

        impl<T: Scalar> ShaderType for $name<T> {
            type ExtraMetadata = ();
            const METADATA: Metadata<()> = Metadata::of_leaf($align, $n * 4, true);
        }

        impl<T: Scalar> ShaderSize for $name<T> {}

        impl<T: Scalar> Leaf for $name<T> {
            const SIZE: usize = $n * 4;
            #[inline(always)]
            fn put(&self, dst: &mut [u8]) {
                let dst = &mut dst[..$n * 4];
                // One block where memory holds the buffer's bytes. Not for `vec3`: copied as 12 bytes, it
                // keeps the compiler from merging it with a scalar after it into one 16-byte store.
                if cfg!(target_endian = "little") && $n != 3 {
                    dst.copy_from_slice(super::Plain::bytes(self));
                } else {
                    $(self.$field.put(&mut dst[$i * 4..$i * 4 + 4]);)+
                }
            }
            #[inline(always)]
            fn get(src: &[u8]) -> Self {
                // Component by component, which the compiler merges into one load all the same; read as one
                // block (an unaligned read of the whole vector), two vectors in a struct went through a
                // stack slot each on their way into a new `Vec`, halving the speed of creating one.
                let src = &src[..$n * 4];
                Self { $($field: T::get(&src[$i * 4..$i * 4 + 4])),+ }
            }
        }

        impl_leaf_io!([T: Scalar] $name<T>);
    };
}

vector!(Vec2, 2, 8, "vec2", [x 0, y 1]);
vector!(Vec3, 3, 16, "vec3", [x 0, y 1, z 2]);
vector!(Vec4, 4, 16, "vec4", [x 0, y 1, z 2, w 3]);
