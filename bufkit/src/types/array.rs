//! Fixed-size arrays `array<E, N>`: `[T; N]`.

use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::layout::NoLayout;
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

/// The layout of an array of `T`s when its elements leave it without one: elements that have no layout of
/// their own pass their reason on, and `ArrayLength`s (which an element's own writer has no length for) are
/// a reason of their own. `None` when the elements have a layout an array can be made of.
#[inline]
pub(crate) const fn layout_of_elements<T: ShaderSize>() -> Option<Metadata<()>> {
    let element = T::METADATA;
    if !element.has_layout() {
        return Some(Metadata {
            alignment: element.alignment,
            has_uniform_min_alignment: true,
            min_size: element.min_size,
            is_pod: false,
            extra: (),
        });
    }
    if T::IS_ARRAY_LENGTH {
        return Some(Metadata::without_layout(NoLayout::ArrayLengthElement));
    }
    None
}

/// The layout of `[T; n]`. An empty array, one whose size overflows a `u64`, or one of `ArrayLength`s (whose
/// elements, each written on its own, have no length to write) gets metadata without a layout (as does an
/// array of such elements), which is a compile error where a layout reads it: at the field of a derived
/// struct, or in [`LayoutCheck`] for an array used on its own.
const fn array_metadata<T: ShaderSize>(n: usize) -> Metadata<()> {
    if let Some(without_layout) = layout_of_elements::<T>() {
        return without_layout;
    }
    let element = T::METADATA;
    if n == 0 {
        return Metadata::without_layout(NoLayout::EmptyArray);
    }
    let size = T::SHADER_SIZE.get();
    let stride = match element.alignment.checked_round_up(size) {
        Some(stride) => stride,
        None => return Metadata::without_layout(NoLayout::SizeOverflow),
    };
    match stride.checked_mul(n as u64) {
        Some(total) => Metadata {
            alignment: element.alignment,
            has_uniform_min_alignment: true,
            min_size: SizeValue::new(total),
            is_pod: element.is_pod && stride == size,
            extra: (),
        },
        None => Metadata::without_layout(NoLayout::SizeOverflow),
    }
}

/// Makes an array without a layout a compile error wherever its own methods are used, also outside a
/// derived struct: each names `VALID`, which the compiler evaluates for the array type.
struct LayoutCheck<T, const N: usize>(core::marker::PhantomData<T>);

impl<T: ShaderSize, const N: usize> LayoutCheck<T, N> {
    const VALID: () = {
        let _ = <[T; N] as ShaderType>::METADATA.alignment();
    };
}

/// `array<E, N>`: alignment of `E`, size `N` × stride. In uniform buffers the stride must be a multiple of
/// 16, which [`ShaderType::UNIFORM_COMPAT_ASSERT`] checks.
///
/// ```
/// use bufkit::{ShaderType, Vec3};
/// assert_eq!(<[Vec3<f32>; 4] as ShaderType>::METADATA.min_size().get(), 64);
/// assert_eq!(<[u32; 3] as ShaderType>::METADATA.alignment().get(), 4);
/// ```
///
/// An array without elements has no layout: a compile error wherever it is written, read or measured (in a
/// derived struct, at the field).
///
/// ```compile_fail
/// let mut buffer = bufkit::StorageBuffer::new(Vec::new());
/// buffer.write(&[0u32; 0])?;
/// # Ok::<(), bufkit::Error>(())
/// ```
impl<T: ShaderSize, const N: usize> ShaderType for [T; N] {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = array_metadata::<T>(N);

    #[inline]
    fn size(&self) -> core::num::NonZeroU64 {
        let () = LayoutCheck::<T, N>::VALID;
        Self::METADATA.min_size.0
    }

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
        let () = LayoutCheck::<T, N>::VALID;
        T::write_slice_into(self, writer);
    }
}

impl<T: ReadFrom + ShaderSize, const N: usize> ReadFrom for [T; N] {
    #[inline]
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        let () = LayoutCheck::<T, N>::VALID;
        T::read_slice_from(self, reader);
    }
}

impl<T: CreateFrom + ShaderSize, const N: usize> CreateFrom for [T; N] {
    #[inline]
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        let () = LayoutCheck::<T, N>::VALID;
        let pad = stride_padding::<T>() as usize;
        core::array::from_fn(|_| {
            let item = T::create_from(reader);
            reader.advance(pad);
            item
        })
    }
}
