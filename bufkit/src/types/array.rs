//! Fixed-size arrays `array<E, N>`: `[T; N]`.

use core::mem::MaybeUninit;

use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::layout::NoLayout;
use crate::traits::create_element;
use crate::{CreateFrom, Metadata, ReadFrom, ShaderSize, ShaderType, SizeValue, WriteInto};

/// The distance between the starts of two array elements: the element's size rounded up to its alignment.
#[inline]
pub(crate) const fn stride<T: ShaderSize + ?Sized>() -> u64 {
    T::METADATA.alignment().round_up(T::SHADER_SIZE.get())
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
    if T::IS_ATOMIC_COUNT {
        return Some(Metadata::without_layout(NoLayout::AtomicCountElement));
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
///
/// ```compile_fail
/// let empty: [u32; 0] = bufkit::from_bytes(&[])?;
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

    const UNIFORM_FAULT: Option<crate::uniform::UniformFault> = match T::UNIFORM_FAULT {
        Some(fault) => Some(fault),
        // Elements without a layout are reported where a layout reads them.
        None if !T::METADATA.has_layout() => None,
        None if stride::<T>() % 16 != 0 => Some(crate::uniform::UniformFault::stride(stride::<T>())),
        None => None,
    };

    const UNIFORM_COMPAT_ASSERT: fn() = || {
        T::UNIFORM_COMPAT_ASSERT();
        let stride = stride::<T>();
        if stride % 16 != 0 {
            crate::uniform::uniform_rule_broken(&crate::uniform::stride_message(stride), false)
        }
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
        create_array(reader, false)
    }

    // The elements are made by a call of their own, which writes them through a pointer: the compiler
    // then places them directly where the array goes next (the `Ok` of the buffer's result, and so the
    // caller's variable), instead of making them on the stack and copying them out, which for a large array
    // costs as much again as making it. Inside a larger value (a field, an element) they are made inline,
    // where the call would cost more than the copy it saves.
    #[inline]
    fn create_alone_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        let () = LayoutCheck::<T, N>::VALID;
        create_array(reader, true)
    }
}

/// An array of elements made in place by [`create_elements`]: by a call of its own when `apart`.
#[inline(always)]
fn create_array<B: BufferRef, T: CreateFrom + ShaderSize, const N: usize>(
    reader: &mut Reader<B>,
    apart: bool,
) -> [T; N] {
    let mut items = MaybeUninit::<[T; N]>::uninit();
    if apart {
        create_elements_apart(reader, &mut items);
    } else {
        create_elements(reader, &mut items);
    }
    // SAFETY: `create_elements` returns only after writing every element. A panic in an element's
    // `create_from` unwinds past this line: `items` is never read, and the elements made so far are leaked,
    // never dropped twice.
    #[allow(unsafe_code)]
    unsafe {
        items.assume_init()
    }
}

/// [`create_elements`], never inlined.
#[inline(never)]
fn create_elements_apart<B: BufferRef, T: CreateFrom + ShaderSize, const N: usize>(
    reader: &mut Reader<B>,
    items: &mut MaybeUninit<[T; N]>,
) {
    create_elements(reader, items)
}

/// Writes every element of `items` (whatever the bytes, on every return), each created from its stride of
/// the reader's next bytes, or from no bytes after the reader's error for the whole array.
#[inline]
fn create_elements<B: BufferRef, T: CreateFrom + ShaderSize, const N: usize>(
    reader: &mut Reader<B>,
    items: &mut MaybeUninit<[T; N]>,
) {
    // SAFETY: `MaybeUninit<[T; N]>` has the layout of `[T; N]`, which is that of `[MaybeUninit<T>; N]`, and
    // every bit pattern is a valid `MaybeUninit<T>`.
    #[allow(unsafe_code)]
    let slots = unsafe { &mut *(items as *mut MaybeUninit<[T; N]>).cast::<[MaybeUninit<T>; N]>() };
    let stride = stride::<T>() as usize;
    // One check for the whole array, then each element made in place from exactly its own bytes, as a
    // `Vec`'s are: through `array::from_fn` every element's reader kept a check of its own. Each loop runs
    // over the slots, so that every one is written whatever the bytes are.
    let mut failed = None;
    match reader.next_bytes(N.saturating_mul(stride)) {
        Some(src) => {
            let mut chunks = src.chunks_exact(stride);
            for slot in slots.iter_mut() {
                // `next_bytes` gives exactly the bytes asked for, a chunk for each slot; were one missing,
                // `create_element` would panic at cutting its stride from no bytes.
                slot.write(create_element(chunks.next().unwrap_or_default(), &mut failed));
            }
        }
        // The reader has recorded the error: every element is created from no bytes.
        None => {
            for slot in slots.iter_mut() {
                slot.write(T::create_from(reader));
            }
        }
    }
    if let Some(e) = failed {
        reader.fail(e);
    }
}
