//! Runtime-sized arrays `array<E>`: `Vec<T>`, `Box<[T]>`, `[T]` and `&[T]`, the last field of a struct marked
//! `#[shader(size(runtime))]`, or a whole storage buffer.

use alloc::boxed::Box;
use alloc::vec::Vec;
use core::num::NonZeroU64;

use super::array::{layout_of_elements, stride};
use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::{
    CalculateSizeFor, CreateFrom, Error, Metadata, ReadFrom, RuntimeSizedArray, ShaderSize, ShaderType, SizeValue,
    WriteInto,
};

/// Makes a runtime-sized array without a layout a compile error wherever its own methods are used, also
/// outside a derived struct (where its field reports it): each names `VALID`.
struct LayoutCheck<T>(core::marker::PhantomData<T>);

impl<T: ShaderSize> LayoutCheck<T> {
    const VALID: () = {
        let _ = runtime_metadata::<T>().alignment();
    };
}

// A binding of a runtime-sized array holds at least one element, so an empty array still counts one.
#[inline]
fn size_for<T: ShaderSize>(n: u64) -> NonZeroU64 {
    let () = LayoutCheck::<T>::VALID;
    let size = stride::<T>().saturating_mul(n.max(1));
    // Never zero: the stride is at least 1 and n.max(1) is at least 1.
    NonZeroU64::new(size).unwrap_or(NonZeroU64::MIN)
}

const fn runtime_metadata<T: ShaderSize>() -> Metadata<()> {
    // Elements without a layout leave the array without one (see `Metadata::alignment`).
    if let Some(without_layout) = layout_of_elements::<T>() {
        return without_layout;
    }
    Metadata {
        alignment: T::METADATA.alignment(),
        has_uniform_min_alignment: true,
        min_size: SizeValue::new(stride::<T>()),
        is_pod: false,
        extra: (),
    }
}

fn reject_in_uniform() {
    crate::uniform::uniform_rule_broken(&[crate::assert::Piece::Str(crate::uniform::RUNTIME_SIZED)], false)
}

/// Checks the length recorded for the array being written (see [`ArrayLength`](crate::ArrayLength)).
#[inline]
fn check_recorded_length<B: BufferMut>(len: usize, writer: &mut Writer<B>) {
    if let Some(recorded) = writer.ctx.rts_array_length.take() {
        if recorded as usize != len {
            writer.fail(Error::ArrayLengthMismatch { recorded: recorded as u64, actual: len as u64 });
        }
    }
}

#[inline]
fn write_elements<T: WriteInto + ShaderSize, B: BufferMut>(items: &[T], writer: &mut Writer<B>) {
    let () = LayoutCheck::<T>::VALID;
    check_recorded_length(items.len(), writer);
    T::write_slice_into(items, writer);
    if items.is_empty() {
        // The value's size counts one element: fill it, so that the bytes written are the bytes measured.
        writer.advance(stride::<T>() as usize);
    }
}

/// The number of elements to read: the recorded length, which must fit in the rest of the buffer; a count
/// that a shader bumped, up to as many whole elements as the rest of the buffer holds; or that many.
#[inline]
fn read_length<T: ShaderSize, B: BufferRef>(reader: &mut Reader<B>) -> Option<usize> {
    let () = LayoutCheck::<T>::VALID;
    let stride = stride::<T>();
    let remaining = reader.remaining() as u64;
    let capacity = remaining / stride;
    if let Some(count) = reader.ctx.rts_array_count.take() {
        return Some(capacity.min(count as u64) as usize);
    }
    match reader.ctx.rts_array_length.take() {
        None => Some(capacity as usize),
        Some(length) => {
            let expected = (length as u64).saturating_mul(stride);
            if expected <= remaining {
                Some(length as usize)
            } else {
                reader.fail(Error::ArrayLengthTooLarge { length: length as u64, expected, found: remaining });
                None
            }
        }
    }
}

macro_rules! runtime_array {
    ($([$($gen:tt)*] $ty:ty),*) => {$(
        /// `array<E>`: alignment of `E`, size the number of elements × stride (at least one element).
        impl<$($gen)*> ShaderType for $ty {
            type ExtraMetadata = ();
            const METADATA: Metadata<()> = runtime_metadata::<T>();
            const UNIFORM_COMPAT_ASSERT: fn() = reject_in_uniform;
            const UNIFORM_FAULT: Option<crate::uniform::UniformFault> = Some(crate::uniform::UniformFault::runtime_sized());

            #[inline]
            fn size(&self) -> NonZeroU64 {
                size_for::<T>(self.len() as u64)
            }
        }

        impl<$($gen)*> RuntimeSizedArray for $ty {
            #[inline]
            fn len(&self) -> usize {
                <[T]>::len(self)
            }
        }

        impl<$($gen)*> CalculateSizeFor for $ty {
            #[inline]
            fn calculate_size_for(nr_of_el: u64) -> NonZeroU64 {
                size_for::<T>(nr_of_el)
            }
        }
    )*};
}

runtime_array!([T: ShaderSize] Vec<T>, [T: ShaderSize] Box<[T]>, [T: ShaderSize] [T], ['a, T: ShaderSize] &'a [T]);

/// A borrowed slice as a struct's runtime-sized array: a frame's items written straight from where they are,
/// without a copy into a `Vec`. Writing only: a value that borrows its items cannot be read or created from
/// a buffer (a struct with a `Vec` in its place reads the same bytes).
///
/// ```
/// use bufkit::{ArrayLength, ShaderType, Vec4};
/// #[derive(ShaderType)]
/// struct Frame<'a> {
///     time: f32,
///     count: ArrayLength,
///     #[shader(size(runtime))]
///     lights: &'a [Vec4<f32>],
/// }
/// let lights = vec![Vec4::new(1.0, 1.0, 1.0, 1.0); 3];
/// let bytes = bufkit::to_bytes(&Frame { time: 0.5, count: ArrayLength, lights: &lights })?;
/// assert_eq!((bytes.len(), bytes[4]), (16 + 3 * 16, 3));
/// # Ok::<(), bufkit::Error>(())
/// ```
///
/// ```compile_fail
/// # use bufkit::{ShaderType, Vec4};
/// #[derive(ShaderType)]
/// struct Frame<'a> {
///     #[shader(size(runtime))]
///     lights: &'a [Vec4<f32>],
/// }
/// let _ = bufkit::from_bytes::<Frame>(&[0; 16]); // borrowed items cannot be created from bytes
/// ```
impl<T: WriteInto + ShaderSize> WriteInto for &[T] {
    #[inline]
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        write_elements(self, writer);
    }
}

impl<T: WriteInto + ShaderSize> WriteInto for Vec<T> {
    #[inline]
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        write_elements(self, writer);
    }
}

impl<T: WriteInto + ShaderSize> WriteInto for Box<[T]> {
    #[inline]
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        write_elements(self, writer);
    }
}

impl<T: WriteInto + ShaderSize> WriteInto for [T] {
    #[inline]
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        write_elements(self, writer);
    }
}

/// Reading into a `Vec` resizes it to the number of elements read.
impl<T: ReadFrom + CreateFrom + ShaderSize> ReadFrom for Vec<T> {
    #[inline]
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        let Some(n) = read_length::<T, B>(reader) else { return };
        self.truncate(n);
        let kept = self.len();
        T::read_slice_from(self, reader);
        T::create_vec_from(n - kept, self, reader);
    }
}

/// A slice keeps its length: reading fails when a recorded length differs from it, and reads all of it
/// whatever an [`AtomicCount`](crate::AtomicCount) says.
impl<T: ReadFrom + ShaderSize> ReadFrom for [T] {
    #[inline]
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        let () = LayoutCheck::<T>::VALID;
        reader.ctx.rts_array_count = None;
        if let Some(recorded) = reader.ctx.rts_array_length.take() {
            if recorded as usize != self.len() {
                reader.fail(Error::ArrayLengthMismatch { recorded: recorded as u64, actual: self.len() as u64 });
                return;
            }
        }
        T::read_slice_from(self, reader);
    }
}

impl<T: CreateFrom + ShaderSize> CreateFrom for Vec<T> {
    #[inline]
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        let mut out = Vec::new();
        if let Some(n) = read_length::<T, B>(reader) {
            T::create_vec_from(n, &mut out, reader);
        }
        out
    }
}

/// Reading into a boxed slice makes it the number of elements read, as a `Vec` does.
impl<T: ReadFrom + CreateFrom + ShaderSize> ReadFrom for Box<[T]> {
    #[inline]
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        let mut items = core::mem::take(self).into_vec();
        items.read_from(reader);
        *self = items.into_boxed_slice();
    }
}

impl<T: CreateFrom + ShaderSize> CreateFrom for Box<[T]> {
    #[inline]
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        Vec::<T>::create_from(reader).into_boxed_slice()
    }
}
