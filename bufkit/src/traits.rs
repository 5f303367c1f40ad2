//! The traits that the derive implements and that every field type implements.

use alloc::vec::Vec;
use core::num::NonZeroU64;

use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::layout::Metadata;
use crate::Error;

/// A type that WGSL can place in a host-shareable buffer, with its layout.
///
/// Implemented for `f32`, `i32`, `u32`, `AtomicU32` and `AtomicI32` (`atomic<u32>`, `atomic<i32>`), the
/// vectors and matrices of this crate, fixed arrays, `Vec<T>` and `[T]` (runtime-sized arrays),
/// [`ArrayLength`](crate::ArrayLength), and every struct that derives it.
/// Types that a shader cannot share with the host (`bool`, `u8`, `f64`, references) do not implement it, so
/// a field of such a type is a compile error at the field, whose message says what to use instead.
///
/// ```
/// use bufkit::{ShaderType, Vec3};
/// assert_eq!(<[Vec3<f32>; 2] as ShaderType>::METADATA.min_size().get(), 32);
/// assert_eq!(ShaderType::size(&vec![1.0f32; 5]).get(), 20);
/// ```
///
/// Fields that a shader cannot share with the host do not compile:
///
/// ```compile_fail
/// #[derive(bufkit::ShaderType)]
/// struct S { flag: bool }
/// ```
/// ```compile_fail
/// #[derive(bufkit::ShaderType)]
/// struct S { byte: u8 }
/// ```
/// ```compile_fail
/// #[derive(bufkit::ShaderType)]
/// struct S { wide: f64 }
/// ```
/// ```compile_fail
/// #[derive(bufkit::ShaderType)]
/// struct S<'a> { r: &'a u32 }
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a type that a shader can share with the host",
    label = "not a `ShaderType`",
    note = "WGSL buffers hold `f32`, `i32`, `u32`, their vectors and matrices, arrays and structs: use `u32` \
            for `bool` and `usize`, `i32` for `isize`, `f32` for `f64`, and pack `u8`s or `u16`s into a `u32`",
    note = "a struct of your own is a shader type when it has `#[derive(ShaderType)]` too",
    note = "glam's and mint's vectors and matrices are shader types with bufkit's feature `mint`, and for glam \
            the feature of your glam's release line: `glam` (0.34), `glam-0.33`, `glam-0.32`, `glam-0.31`, \
            `glam-0.30` or `glam-0.29`"
)]
pub trait ShaderType {
    /// Layout data that only some kinds of type have: `()`, or a
    /// [`StructMetadata`](crate::StructMetadata) for derived structs.
    type ExtraMetadata: Copy + 'static;

    /// The type's layout.
    const METADATA: Metadata<Self::ExtraMetadata>;

    /// Checks that the type also follows the uniform address space's rules, panicking with a message that
    /// names the rule otherwise. [`UniformBuffer`](crate::UniformBuffer) calls it before it writes a value.
    const UNIFORM_COMPAT_ASSERT: fn() = no_uniform_checks;

    /// The first uniform rule the type breaks, found in constant evaluation (a value, not a failure: a type
    /// kept out of uniform buffers builds); [`assert_uniform`](crate::assert_uniform) turns it into a compile
    /// error.
    #[doc(hidden)]
    const UNIFORM_FAULT: Option<crate::uniform::UniformFault> = None;

    /// The type's smallest size: its size, or with one element for a type ending in a runtime-sized array.
    #[inline]
    fn min_size() -> NonZeroU64 {
        Self::METADATA.min_size().0
    }

    /// The size of this value in a buffer; differs from [`min_size`](Self::min_size) only for types that end
    /// in a runtime-sized array.
    #[inline]
    fn size(&self) -> NonZeroU64 {
        Self::METADATA.min_size().0
    }

    /// Runs [`UNIFORM_COMPAT_ASSERT`](Self::UNIFORM_COMPAT_ASSERT).
    ///
    /// # Panics
    /// When the type breaks a rule of the uniform address space.
    #[inline]
    fn assert_uniform_compat() {
        Self::UNIFORM_COMPAT_ASSERT()
    }
}

// One function that is not generic over the implementing type: a closure here would be a function of its
// own for every type, which the compiler instantiates each time a derived struct names that type's checks.
fn no_uniform_checks() {}

/// A [`ShaderType`] whose size is fixed at compile time.
///
/// ```
/// use bufkit::{ShaderSize, Mat3x3};
/// assert_eq!(<Mat3x3<f32> as ShaderSize>::SHADER_SIZE.get(), 48);
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a shader type of fixed size",
    label = "not a `ShaderSize`",
    note = "a runtime-sized array (`Vec<T>`, `[T]`) can only be the last field of a struct, marked \
            `#[shader(size(runtime))]`",
    note = "WGSL buffers hold `f32`, `i32`, `u32`, their vectors and matrices, arrays and structs: use `u32` \
            for `bool` and `usize`, `i32` for `isize`, `f32` for `f64`, and pack `u8`s or `u16`s into a `u32`",
    note = "a struct of your own is a shader type when it has `#[derive(ShaderType)]` too",
    note = "glam's and mint's vectors and matrices are shader types with bufkit's feature `mint`, and for glam \
            the feature of your glam's release line: `glam` (0.34), `glam-0.33`, `glam-0.32`, `glam-0.31`, \
            `glam-0.30` or `glam-0.29`"
)]
pub trait ShaderSize: ShaderType {
    /// The type's size in bytes.
    const SHADER_SIZE: NonZeroU64 = Self::METADATA.min_size.0;

    /// `true` for [`ArrayLength`](crate::ArrayLength) alone: a value that only its struct's writer can fill
    /// in, so that an array of it has no layout (each element is written on its own, with no length to
    /// write).
    #[doc(hidden)]
    const IS_ARRAY_LENGTH: bool = false;

    /// `true` for [`AtomicCount`](crate::AtomicCount) alone: a count that reading hands to the runtime-sized
    /// array after it, so that an array of counts would hand its last one to an array it does not count.
    #[doc(hidden)]
    const IS_ATOMIC_COUNT: bool = false;
}

/// A type whose size depends on a number of trailing array elements: runtime-sized arrays and structs that
/// end in one.
///
/// ```
/// use bufkit::{CalculateSizeFor, Vec3};
/// assert_eq!(<Vec<Vec3<f32>> as CalculateSizeFor>::calculate_size_for(3).get(), 48);
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a runtime-sized array",
    label = "`#[shader(size(runtime))]` marks a last field of type `Vec<T>` or `[T]`",
    note = "a field of fixed size needs no `#[shader(size(runtime))]`"
)]
pub trait CalculateSizeFor {
    /// The size in bytes with `nr_of_el` elements in the trailing array (at least one element is counted,
    /// as a binding needs room for one).
    fn calculate_size_for(nr_of_el: u64) -> NonZeroU64;
}

/// A runtime-sized array: `Vec<T>` and `[T]`.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a runtime-sized array",
    label = "`#[shader(size(runtime))]` marks a last field of type `Vec<T>` or `[T]`",
    note = "a field of fixed size needs no `#[shader(size(runtime))]`"
)]
pub trait RuntimeSizedArray {
    /// The number of elements.
    fn len(&self) -> usize;

    /// Whether there are no elements.
    #[inline]
    fn is_empty(&self) -> bool {
        self.len() == 0
    }
}

/// Writes a value's GPU bytes at a [`Writer`]'s position and leaves the position after them.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be written into a GPU buffer",
    label = "not `WriteInto`",
    note = "bufkit's types and every struct with `#[derive(ShaderType)]` implement it"
)]
pub trait WriteInto {
    /// Writes `self`.
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>);

    /// Writes `items` as an array, element after element at the stride of `Self`. Leaf types override it to
    /// fill the array in one pass.
    #[doc(hidden)]
    #[inline]
    fn write_slice_into<B: BufferMut>(items: &[Self], writer: &mut Writer<B>)
    where
        Self: Sized + ShaderSize,
    {
        let stride = crate::types::array::stride::<Self>() as usize;
        // One check for the whole array; each element then goes through a writer over exactly its own
        // bytes, whose checks the compiler can decide at compile time and remove.
        if let Some(dst) = writer.next_bytes(items.len().saturating_mul(stride)) {
            for (chunk, item) in dst.chunks_exact_mut(stride).zip(items) {
                let mut element = Writer::new(chunk, 0);
                item.write_into(&mut element);
                // The stride's padding, and whatever an element left unwritten, become zeros.
                if let Some(rest) = stride.checked_sub(element.position()) {
                    element.advance(rest);
                }
                if let Err(e) = element.finish() {
                    writer.fail(e);
                    return;
                }
            }
        } else if writer.is_probe() {
            // No bytes to write into: the first element stands for all in finding its type's failures.
            if let Some(first) = items.first() {
                let mut element = Writer::probe();
                first.write_into(&mut element);
                if let Err(e) = element.finish() {
                    writer.fail(e);
                }
            }
        }
    }
}

/// Reads a value's GPU bytes at a [`Reader`]'s position into an existing value and leaves the position after
/// them.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be read from a GPU buffer",
    label = "not `ReadFrom`",
    note = "bufkit's types and every struct with `#[derive(ShaderType)]` implement it"
)]
pub trait ReadFrom {
    /// Reads into `self`.
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>);

    /// Reads an array into `items`, element after element at the stride of `Self`.
    #[doc(hidden)]
    #[inline]
    fn read_slice_from<B: BufferRef>(items: &mut [Self], reader: &mut Reader<B>)
    where
        Self: Sized + ShaderSize,
    {
        let stride = crate::types::array::stride::<Self>() as usize;
        // As in write_slice_into: one check, then a reader over each element's own bytes.
        if let Some(src) = reader.next_bytes(items.len().saturating_mul(stride)) {
            for (chunk, item) in src.chunks_exact(stride).zip(items) {
                let mut element = Reader::new(chunk, 0);
                item.read_from(&mut element);
                if let Err(e) = element.finish() {
                    reader.fail(e);
                    return;
                }
            }
        }
    }
}

/// Creates a value from its GPU bytes at a [`Reader`]'s position and leaves the position after them.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be created from a GPU buffer",
    label = "not `CreateFrom`",
    note = "bufkit's types and every struct with `#[derive(ShaderType)]` implement it"
)]
pub trait CreateFrom: Sized {
    /// Creates a value. After an error recorded in the reader the value is unspecified (zeros for this
    /// crate's types); the buffer method that runs the read returns the error instead.
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self;

    /// Creates a value that is the whole of a read (what a buffer's `create` returns), not a part of a
    /// larger one. The same as `create_from`, unless a type has a faster way for a value on its own: a
    /// fixed-size array makes its elements directly in the caller's result.
    #[doc(hidden)]
    #[inline]
    fn create_alone_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        Self::create_from(reader)
    }

    /// Creates `n` elements of an array into `out`, element after element at the stride of `Self`.
    #[doc(hidden)]
    #[inline]
    fn create_vec_from<B: BufferRef>(n: usize, out: &mut Vec<Self>, reader: &mut Reader<B>)
    where
        Self: ShaderSize,
    {
        let stride = crate::types::array::stride::<Self>() as usize;
        if let Some(src) = reader.next_bytes(n.saturating_mul(stride)) {
            // An iterator of exactly `n` elements: the vector reserves once and writes each element in place,
            // with no capacity check and no length stored per element, which a push per element has. Each
            // element is read from exactly its own bytes, so its reader's checks fold away; what one reports
            // all the same (an implementation reading past its size) is the read's error, the first one kept.
            let mut failed = None;
            out.extend(src.chunks_exact(stride).map(|chunk| create_element(chunk, &mut failed)));
            if let Some(e) = failed {
                reader.fail(e);
            }
        }
    }
}

/// A value created from `bytes`, one array element's stride of them (a panic if fewer); an error the
/// element's reader reports is kept in `failed` unless an earlier one is.
#[inline(always)]
pub(crate) fn create_element<T: CreateFrom + ShaderSize>(bytes: &[u8], failed: &mut Option<Error>) -> T {
    // Cut to the stride, a constant here, whatever the caller knows of the length: the reader's checks
    // then fold away even where the loop around this call is compiled apart from the one that made the
    // chunks (a `Vec`'s extend, for one), leaving a single comparison.
    let mut element = Reader::new(&bytes[..crate::types::array::stride::<T>() as usize], 0);
    let item = T::create_from(&mut element);
    if let Err(e) = element.finish() {
        failed.get_or_insert(e);
    }
    item
}
