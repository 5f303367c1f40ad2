//! The types that WGSL can share with the host, and their I/O.

pub(crate) mod array;
mod array_length;
mod atomic;
mod atomic_count;
mod matrix;
mod runtime_array;
mod scalar;
mod vector;

// Every glam release line's feature, with the name the crate has under it; invokes `$m!(crate)` for each one
// enabled. The one list of the lines in the code: a new line is a dependency and a feature in the manifest and
// an entry here.
macro_rules! for_each_glam {
    ($m:ident) => {
        #[cfg(feature = "glam")]
        $m!(glam);
        #[cfg(feature = "glam-0.33")]
        $m!(glam_0_33);
        #[cfg(feature = "glam-0.32")]
        $m!(glam_0_32);
        #[cfg(feature = "glam-0.31")]
        $m!(glam_0_31);
        #[cfg(feature = "glam-0.30")]
        $m!(glam_0_30);
        #[cfg(feature = "glam-0.29")]
        $m!(glam_0_29);
    };
}
pub(crate) use for_each_glam;

mod glam;
#[cfg(feature = "mint")]
mod mint;

pub use array_length::ArrayLength;
pub use atomic_count::AtomicCount;
pub use matrix::{Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3, Mat3x4, Mat4x2, Mat4x3, Mat4x4};
pub use scalar::Scalar;
pub use vector::{Vec2, Vec3, Vec4};

/// A type without a struct's fields: its bytes are encoded in one piece, which lets arrays of it be checked
/// against the buffer once and filled in one pass.
pub(crate) trait Leaf: Sized {
    /// The bytes of one value, inner padding included (trailing array stride not included).
    const SIZE: usize;
    /// Encodes `self` into `dst`, which is `SIZE` bytes long; inner padding is written as zeros.
    fn put(&self, dst: &mut [u8]);
    /// Decodes a value from `src`, which is `SIZE` bytes long.
    fn get(src: &[u8]) -> Self;
}

// Public in a private module: a bound of the public `Scalar` that nobody outside can name.
mod plain;
pub(crate) use plain::Plain;

// The largest leaf (mat4x4<f32>) is 64 bytes: a value read after an error is decoded from these zeros.
pub(crate) const ZEROS: [u8; 64] = [0; 64];

/// The I/O of a [`Leaf`] type: one bounds check per value, and one per array. Generic once here, so that each
/// type's impls (written by [`impl_leaf_io`]) are one call each.
pub(crate) mod leaf_io {
    use super::Leaf;
    use crate::io::{BufferMut, BufferRef, Reader, Writer};
    use crate::ShaderSize;
    use alloc::vec::Vec;

    #[inline(always)]
    pub(crate) fn write<T: Leaf, B: BufferMut>(value: &T, writer: &mut Writer<B>) {
        if let Some(dst) = writer.next_bytes(T::SIZE) {
            value.put(dst);
        }
    }

    #[inline(always)]
    pub(crate) fn write_slice<T: Leaf + ShaderSize, B: BufferMut>(items: &[T], writer: &mut Writer<B>) {
        let stride = crate::types::array::stride::<T>() as usize;
        if let Some(dst) = writer.next_bytes(items.len().saturating_mul(stride)) {
            for (chunk, item) in dst.chunks_exact_mut(stride).zip(items) {
                let (data, pad) = chunk.split_at_mut(T::SIZE);
                item.put(data);
                pad.fill(0);
            }
        }
    }

    #[inline(always)]
    pub(crate) fn read<T: Leaf, B: BufferRef>(value: &mut T, reader: &mut Reader<B>) {
        if let Some(src) = reader.next_bytes(T::SIZE) {
            *value = T::get(src);
        }
    }

    #[inline(always)]
    pub(crate) fn read_slice<T: Leaf + ShaderSize, B: BufferRef>(items: &mut [T], reader: &mut Reader<B>) {
        let stride = crate::types::array::stride::<T>() as usize;
        if let Some(src) = reader.next_bytes(items.len().saturating_mul(stride)) {
            for (chunk, item) in src.chunks_exact(stride).zip(items) {
                *item = T::get(&chunk[..T::SIZE]);
            }
        }
    }

    #[inline(always)]
    pub(crate) fn create<T: Leaf, B: BufferRef>(reader: &mut Reader<B>) -> T {
        match reader.next_bytes(T::SIZE) {
            Some(src) => T::get(src),
            None => T::get(&super::ZEROS[..T::SIZE]),
        }
    }

    #[inline(always)]
    pub(crate) fn create_vec<T: Leaf + ShaderSize, B: BufferRef>(n: usize, out: &mut Vec<T>, reader: &mut Reader<B>) {
        let stride = crate::types::array::stride::<T>() as usize;
        if let Some(src) = reader.next_bytes(n.saturating_mul(stride)) {
            out.extend(src.chunks_exact(stride).map(|chunk| T::get(&chunk[..T::SIZE])));
        }
    }
}

/// Implements the I/O traits for a [`Leaf`] type, through [`leaf_io`].
macro_rules! impl_leaf_io {
    ($([$($gen:tt)*] $ty:ty),* $(,)?) => {$(
        impl<$($gen)*> $crate::WriteInto for $ty {
            #[inline]
            fn write_into<B: $crate::io::BufferMut>(&self, writer: &mut $crate::io::Writer<B>) {
                $crate::types::leaf_io::write(self, writer)
            }

            #[inline]
            fn write_slice_into<B: $crate::io::BufferMut>(items: &[Self], writer: &mut $crate::io::Writer<B>) {
                $crate::types::leaf_io::write_slice(items, writer)
            }
        }

        impl<$($gen)*> $crate::ReadFrom for $ty {
            #[inline]
            fn read_from<B: $crate::io::BufferRef>(&mut self, reader: &mut $crate::io::Reader<B>) {
                $crate::types::leaf_io::read(self, reader)
            }

            #[inline]
            fn read_slice_from<B: $crate::io::BufferRef>(items: &mut [Self], reader: &mut $crate::io::Reader<B>) {
                $crate::types::leaf_io::read_slice(items, reader)
            }
        }

        impl<$($gen)*> $crate::CreateFrom for $ty {
            #[inline]
            fn create_from<B: $crate::io::BufferRef>(reader: &mut $crate::io::Reader<B>) -> Self {
                $crate::types::leaf_io::create(reader)
            }

            #[inline]
            fn create_vec_from<B: $crate::io::BufferRef>(
                n: usize,
                out: &mut ::alloc::vec::Vec<Self>,
                reader: &mut $crate::io::Reader<B>,
            ) {
                $crate::types::leaf_io::create_vec(n, out, reader)
            }
        }
    )*};
}
pub(crate) use impl_leaf_io;

/// Gives a type of another crate the layout and I/O of one of ours, converting through it by value.
// (Unused without a math crate's feature.)
#[allow(unused_macros)]
macro_rules! impl_via {
    ($([$($gen:tt)*] $foreign:ty => $ours:ty, |$a:ident| $to:expr, |$b:ident| $from:expr;)*) => {$(
        impl<$($gen)*> $crate::ShaderType for $foreign {
            type ExtraMetadata = ();
            const METADATA: $crate::Metadata<()> = <$ours as $crate::ShaderType>::METADATA;
        }

        impl<$($gen)*> $crate::ShaderSize for $foreign {}

        impl<$($gen)*> $crate::types::Leaf for $foreign {
            const SIZE: usize = <$ours as $crate::types::Leaf>::SIZE;
            #[inline(always)]
            fn put(&self, dst: &mut [u8]) {
                let $a = *self;
                let ours: $ours = $to;
                $crate::types::Leaf::put(&ours, dst)
            }
            #[inline(always)]
            fn get(src: &[u8]) -> Self {
                let $b: $ours = $crate::types::Leaf::get(src);
                $from
            }
        }

        $crate::types::impl_leaf_io!([$($gen)*] $foreign);
    )*};
}
#[allow(unused_imports)]
pub(crate) use impl_via;
