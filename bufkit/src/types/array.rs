//! Fixed-size arrays `array<E, N>`: `[T; N]`.

use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::{concat_assert, CreateFrom, Metadata, ReadFrom, ShaderSize, ShaderType, SizeValue, WriteInto};

/// The distance between the starts of two array elements: the element's size rounded up to its alignment.
#[inline]
pub(crate) const fn stride<T: ShaderSize + ?Sized>() -> u64 {
    T::METADATA.alignment().round_up(T::SHADER_SIZE.get())
}

/// The bytes after each array element's own data up to the next element.
#[inline]
pub(crate) const fn stride_padding<T: ShaderSize + ?Sized>() -> u64 {
    stride::<T>() - T::SHADER_SIZE.get()
}

const fn array_size<T: ShaderSize>(n: usize) -> u64 {
    if n == 0 {
        panic!("a fixed-size array needs at least one element");
    }
    match stride::<T>().checked_mul(n as u64) {
        Some(size) => size,
        None => panic!("size overflows u64"),
    }
}

/// `array<E, N>`: alignment of `E`, size `N` × stride. In uniform buffers the stride must be a multiple of
/// 16, which [`ShaderType::UNIFORM_COMPAT_ASSERT`] checks.
///
/// ```
/// use bufkit::{ShaderType, Vec3};
/// assert_eq!(<[Vec3<f32>; 4] as ShaderType>::METADATA.min_size().get(), 64);
/// assert_eq!(<[u32; 3] as ShaderType>::METADATA.alignment().get(), 4);
/// ```
impl<T: ShaderSize, const N: usize> ShaderType for [T; N] {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata {
        alignment: T::METADATA.alignment(),
        has_uniform_min_alignment: true,
        min_size: SizeValue::new(array_size::<T>(N)),
        is_pod: T::METADATA.is_pod() && stride_padding::<T>() == 0,
        extra: (),
    };
    const UNIFORM_COMPAT_ASSERT: fn() = || {
        T::UNIFORM_COMPAT_ASSERT();
        let stride = stride::<T>();
        concat_assert!(
            stride % 16 == 0,
            "array stride must be a multiple of 16 in a uniform buffer (current stride: ",
            stride,
            ")"
        )
    };
}

impl<T: ShaderSize, const N: usize> ShaderSize for [T; N] {}

impl<T: WriteInto + ShaderSize, const N: usize> WriteInto for [T; N] {
    #[inline]
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        T::write_slice_into(self, writer);
    }
}

impl<T: ReadFrom + ShaderSize, const N: usize> ReadFrom for [T; N] {
    #[inline]
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        T::read_slice_from(self, reader);
    }
}

impl<T: CreateFrom + ShaderSize, const N: usize> CreateFrom for [T; N] {
    #[inline]
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        let pad = stride_padding::<T>() as usize;
        core::array::from_fn(|_| {
            let item = T::create_from(reader);
            reader.advance(pad);
            item
        })
    }
}
