//! Buffers that hold values laid out for the GPU: one value (`StorageBuffer`, `UniformBuffer`) or several at
//! aligned offsets (`DynamicStorageBuffer`, `DynamicUniformBuffer`).
//!
//! A write that fails leaves the buffer as it was. The room is checked first (a growable buffer grows, and
//! shrinks back on a failure); then the value is run through a probe that stores nothing and finds the
//! failures its type and context decide (an `ArrayLength` with no array length to write, an array whose
//! length is not the one recorded for it), before a byte is written. Only a failure that the write alone
//! meets (an implementation of `WriteInto` of one's own that writes more than its `size()` says, or fails
//! partway) is found later: a growable buffer then gets its length back, and the bytes that may have
//! changed are those of the value's own room, never any outside it.

use alloc::vec::Vec;

use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::{AlignmentValue, CreateFrom, Error, ReadFrom, ShaderSize, ShaderType, WriteInto};

/// The room a value takes in a buffer: its measured size, and never less than its type's minimum size.
#[inline]
fn room_for<T: ?Sized + ShaderType>(value: &T) -> u64 {
    value.size().get().max(T::METADATA.min_size().get())
}

/// Checks `T` against the uniform address space's rules, for a uniform buffer's operation at the caller's
/// place. A broken rule panics inside the check of the type that breaks it, whose message names the rule
/// (and for a member's placement the fields) but cannot say which type the program handed the buffer, nor
/// where: the checks take no arguments. So with std, while that panic unwinds through here, a line follows
/// it naming both. Nothing of this is left on the way through when the check passes (the note is
/// forgotten); without std, or where panics abort, the rule's message stands alone.
#[inline]
#[track_caller]
fn check_uniform<T: ShaderType>() {
    #[cfg(feature = "std")]
    let note = UniformNote { ty: core::any::type_name::<T>(), at: core::panic::Location::caller() };
    crate::uniform::check_root::<T>();
    #[cfg(feature = "std")]
    core::mem::forget(note);
}

#[cfg(feature = "std")]
struct UniformNote {
    ty: &'static str,
    at: &'static core::panic::Location<'static>,
}

#[cfg(feature = "std")]
impl Drop for UniformNote {
    // Dropped only by the unwinding of the check's panic, after the panic's own message; printed where that
    // went (a test's captured output, too).
    #[cold]
    fn drop(&mut self) {
        std::eprintln!(
            "note: the rule above is broken in `{}` (or in a type it holds), which a uniform buffer was given at {}",
            self.ty,
            self.at
        );
    }
}

/// Writes `value`, which takes `size` bytes, at `start + gap`, zeroing the `gap` bytes before it; gives the
/// end of the value.
///
/// A failure leaves a growable buffer as it was: the room is checked (and grown) first, then the value is run
/// through a probe that finds the failures its type and context decide (an `ArrayLength` without a length to
/// write, an array whose recorded length is not its own) before any byte is stored; a failure that only the
/// write itself meets (a `WriteInto` of the user's own that writes more than its `size()`) restores the
/// length, and the bytes from `start` up to the failure hold the new value's bytes.
#[inline]
fn write_value<B: BufferMut, T: ?Sized + ShaderType + WriteInto>(
    buffer: &mut B,
    start: u64,
    gap: u64,
    size: u64,
    value: &T,
) -> Result<u64, Error> {
    // A sum past u64::MAX is a length no buffer can have: the buffer itself says what that means for it
    // (out of memory, or too small).
    let end = start.saturating_add(gap).saturating_add(size);
    let old_len = buffer.len();
    if let Err(e) = buffer.try_enlarge(usize::try_from(end).unwrap_or(usize::MAX)) {
        return Err(match e {
            Error::BufferTooSmall { found, .. } => Error::BufferTooSmall { expected: end, found },
            Error::OutOfMemory { .. } => Error::OutOfMemory { requested: end },
            e => e,
        });
    }
    // try_enlarge succeeded, so end fits in a usize and start + gap <= end.
    let (start, end) = (start as usize, end as usize);
    let mut probe = Writer::probe();
    value.write_into(&mut probe);
    if let Err(e) = probe.finish() {
        buffer.truncate(old_len);
        return Err(e);
    }
    let bytes = match buffer.as_bytes_mut().get_mut(start..end) {
        Some(bytes) => bytes,
        None => {
            let found = buffer.len() as u64;
            buffer.truncate(old_len);
            return Err(Error::BufferTooSmall { expected: end as u64, found });
        }
    };
    // A writer over exactly the value's bytes: its pointer and length stay in registers, and for a value of
    // fixed size the compiler can decide every bounds check at compile time.
    let len = bytes.len();
    let mut writer = Writer::new(bytes, 0);
    writer.advance(gap as usize);
    value.write_into(&mut writer);
    // A runtime-sized struct's size is rounded up to its alignment after its last element, and the GPU
    // expects those bytes too: they are padding, written as zeros.
    if let Some(rest) = len.checked_sub(writer.position()) {
        writer.advance(rest);
    }
    match writer.finish() {
        Ok(pos) => Ok((start + pos) as u64),
        Err(e) => {
            buffer.truncate(old_len);
            Err(e)
        }
    }
}

/// Checks that `buffer` holds at least `T`'s smallest size from `offset`; gives a reader there.
#[inline]
fn reader_at<B: BufferRef, T: ?Sized + ShaderType>(buffer: &B, offset: u64) -> Result<Reader<&[u8]>, Error> {
    let buffer = buffer.as_bytes();
    let len = buffer.len() as u64;
    if offset > len {
        return Err(Error::OffsetOutOfBounds { offset, len });
    }
    let expected = offset.saturating_add(T::METADATA.min_size().get());
    if expected > len {
        return Err(Error::BufferTooSmall { expected, found: len });
    }
    Ok(Reader::new(buffer, offset as usize))
}

#[inline]
fn read_value<B: BufferRef, T: ?Sized + ShaderType + ReadFrom>(
    buffer: &B,
    offset: u64,
    value: &mut T,
) -> Result<u64, Error> {
    let mut reader = reader_at::<B, T>(buffer, offset)?;
    value.read_from(&mut reader);
    reader.finish().map(|pos| pos as u64)
}

/// The value at `offset` in `buffer`; `end` becomes the position after it, when there is a value. The value
/// is created where the caller's result goes: a large value (an array of thousands of elements) is then not
/// copied on its way out, as it is through a tuple with the position.
#[inline]
fn create_value<B: BufferRef, T: ShaderType + CreateFrom>(buffer: &B, offset: u64, end: &mut u64) -> Result<T, Error> {
    let mut reader = reader_at::<B, T>(buffer, offset)?;
    // `Ok` right at the call, and no assignment to the result after it: the value is then made in the
    // result's own place.
    let value = Ok(T::create_alone_from(&mut reader));
    match reader.finish() {
        Ok(pos) => {
            *end = pos as u64;
            value
        }
        Err(e) => {
            drop(value);
            Err(e)
        }
    }
}

macro_rules! common {
    ($name:ident) => {
        impl<B> $name<B> {
            /// The underlying byte buffer.
            #[inline]
            pub fn into_inner(self) -> B {
                self.inner
            }

            /// The underlying byte buffer.
            #[inline]
            pub fn get_ref(&self) -> &B {
                &self.inner
            }

            /// The underlying byte buffer. Changing its bytes is fine; the next write puts the value's
            /// bytes back.
            #[inline]
            pub fn get_mut(&mut self) -> &mut B {
                &mut self.inner
            }
        }

        /// The buffer's bytes, as `queue.write_buffer` takes them.
        impl<B: BufferRef> AsRef<[u8]> for $name<B> {
            #[inline]
            fn as_ref(&self) -> &[u8] {
                self.inner.as_bytes()
            }
        }

        impl<B: BufferMut> AsMut<[u8]> for $name<B> {
            #[inline]
            fn as_mut(&mut self) -> &mut [u8] {
                self.inner.as_bytes_mut()
            }
        }
    };
}

/// The bytes of `value` as a storage buffer holds it: little-endian, padding zeroed, a runtime-sized
/// array's elements all there. The same bytes as [`StorageBuffer::write`] into a `Vec<u8>`; a uniform buffer
/// holds the same bytes too, and [`UniformBuffer`] also checks the uniform rules.
///
/// ```
/// use bufkit::{ShaderType, Vec3};
/// #[derive(ShaderType)]
/// struct Light { position: Vec3<f32>, intensity: f32 }
/// let bytes = bufkit::to_bytes(&Light { position: Vec3::new(1.0, 2.0, 3.0), intensity: 0.5 })?;
/// assert_eq!(bytes.len(), 16);
/// let back: [f32; 4] = bufkit::from_bytes(&bytes)?;
/// assert_eq!(back, [1.0, 2.0, 3.0, 0.5]);
/// # Ok::<(), bufkit::Error>(())
/// ```
#[inline]
pub fn to_bytes<T: ?Sized + ShaderType + WriteInto>(value: &T) -> Result<Vec<u8>, Error> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(value)?;
    Ok(buffer.into_inner())
}

/// A value created from the start of `bytes`, laid out as in a storage buffer (the reverse of
/// [`to_bytes`]; bytes after the value are ignored, and a runtime-sized array takes as many elements as
/// the bytes hold, or as its `ArrayLength` says).
///
/// An optimised build makes a fixed-size array's elements directly in the returned `Result`. Moving a large
/// array out of it (`?`, `unwrap`) copies it once; [`StorageBuffer::read`] into an existing array does not.
#[inline]
pub fn from_bytes<T: ShaderType + CreateFrom>(bytes: &[u8]) -> Result<T, Error> {
    StorageBuffer::new(bytes).create()
}

/// A buffer holding one value for a storage binding (`var<storage>`), at offset 0.
///
/// The byte buffer is a `Vec<u8>`, which takes the length of the value written, or a `[u8; N]` or
/// `&mut [u8]`, which keep their length (bytes after the value are left as they were). Bytes are little-endian and padding is written as zeros.
///
/// ```
/// use bufkit::{StorageBuffer, Vec3};
/// let mut buffer = StorageBuffer::new(Vec::new());
/// buffer.write(&vec![Vec3::new(1.0f32, 2.0, 3.0), Vec3::new(4.0, 5.0, 6.0)])?;
/// assert_eq!(buffer.as_ref().len(), 32); // two elements, stride 16
/// let back: Vec<Vec3<f32>> = buffer.create()?;
/// assert_eq!(back[1], Vec3::new(4.0, 5.0, 6.0));
/// # Ok::<(), bufkit::Error>(())
/// ```
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct StorageBuffer<B> {
    inner: B,
}

impl<B> StorageBuffer<B> {
    /// A storage buffer over `buffer`.
    #[inline]
    pub const fn new(buffer: B) -> Self {
        Self { inner: buffer }
    }
}

common!(StorageBuffer);

impl<B: BufferMut> StorageBuffer<B> {
    /// Writes `value` at the start of the buffer; a `Vec<u8>` then holds exactly the value's bytes. Fails,
    /// writing nothing, when a buffer that cannot grow is smaller than [`value.size()`](ShaderType::size).
    #[inline]
    pub fn write<T: ?Sized + ShaderType + WriteInto>(&mut self, value: &T) -> Result<(), Error> {
        let end = write_value(&mut self.inner, 0, 0, room_for(value), value)?;
        // Bytes of an earlier, longer value would read as more array elements, on the GPU too.
        self.inner.truncate(end as usize);
        Ok(())
    }
}

impl<B: BufferRef> StorageBuffer<B> {
    /// Reads the value at the start of the buffer into `value`. On an error `value` may be partly updated.
    #[inline]
    pub fn read<T: ?Sized + ShaderType + ReadFrom>(&self, value: &mut T) -> Result<(), Error> {
        read_value(&self.inner, 0, value).map(|_| ())
    }

    /// Creates a value from the start of the buffer.
    #[inline]
    pub fn create<T: ShaderType + CreateFrom>(&self) -> Result<T, Error> {
        create_value(&self.inner, 0, &mut 0)
    }
}

/// A buffer holding one value for a uniform binding (`var<uniform>`), at offset 0.
///
/// Like [`StorageBuffer`], and every operation first checks that `T` follows the uniform address space's
/// rules ([`ShaderType::UNIFORM_COMPAT_ASSERT`]). Runtime-sized types are not accepted at all.
///
/// ```
/// use bufkit::{UniformBuffer, Vec4};
/// let mut buffer = UniformBuffer::new([0u8; 32]);
/// buffer.write(&[Vec4::new(1.0f32, 0.0, 0.0, 1.0); 2])?;
/// assert_eq!(buffer.create::<[Vec4<f32>; 2]>()?[1].w, 1.0);
/// # Ok::<(), bufkit::Error>(())
/// ```
///
/// # Panics
/// When `T` breaks a uniform rule, with a message naming it: that is a fault of the program's types, not of
/// the data, and it shows on the first use of the type.
///
/// ```should_panic
/// // array<f32, 4> has stride 4, not a multiple of 16.
/// let _ = bufkit::UniformBuffer::new(Vec::new()).write(&[0.0f32; 4]);
/// ```
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct UniformBuffer<B> {
    inner: B,
}

impl<B> UniformBuffer<B> {
    /// A uniform buffer over `buffer`.
    #[inline]
    pub const fn new(buffer: B) -> Self {
        Self { inner: buffer }
    }
}

common!(UniformBuffer);

impl<B: BufferMut> UniformBuffer<B> {
    /// Writes `value` at the start of the buffer. Fails, writing nothing, when a buffer that cannot grow is
    /// smaller than the value.
    #[inline]
    #[track_caller]
    pub fn write<T: ShaderType + ShaderSize + WriteInto>(&mut self, value: &T) -> Result<(), Error> {
        check_uniform::<T>();
        // A type of fixed size needs no measuring: its size is a constant the write is compiled against.
        let end = write_value(&mut self.inner, 0, 0, T::SHADER_SIZE.get(), value)?;
        self.inner.truncate(end as usize);
        Ok(())
    }
}

impl<B: BufferRef> UniformBuffer<B> {
    /// Reads the value at the start of the buffer into `value`.
    #[inline]
    #[track_caller]
    pub fn read<T: ShaderType + ShaderSize + ReadFrom>(&self, value: &mut T) -> Result<(), Error> {
        check_uniform::<T>();
        read_value(&self.inner, 0, value).map(|_| ())
    }

    /// Creates a value from the start of the buffer.
    #[inline]
    #[track_caller]
    pub fn create<T: ShaderType + ShaderSize + CreateFrom>(&self) -> Result<T, Error> {
        check_uniform::<T>();
        create_value(&self.inner, 0, &mut 0)
    }
}

/// The dynamic-offset alignment that devices guarantee at least (`minStorageBufferOffsetAlignment` and
/// `minUniformBufferOffsetAlignment` default to 256).
pub const DEFAULT_DYNAMIC_ALIGNMENT: AlignmentValue = AlignmentValue::new(256);

macro_rules! dynamic {
    ($name:ident, $kind:literal, [$($bound:tt)*], $check:expr) => {
        impl<B> $name<B> {
            /// A buffer over `buffer` whose values start at multiples of 256 bytes.
            #[inline]
            pub const fn new(buffer: B) -> Self {
                Self { inner: buffer, alignment: DEFAULT_DYNAMIC_ALIGNMENT, offset: 0 }
            }

            /// A buffer over `buffer` whose values start at multiples of `alignment` (the device's
            #[doc = concat!("`min_", $kind, "_buffer_offset_alignment`, a `u32` as wgpu's `Limits` hold it), or of the")]
            /// value's own alignment if larger.
            ///
            /// # Panics
            /// When `alignment` is not a power of two (a device's limits always are).
            #[inline]
            pub const fn new_with_alignment(buffer: B, alignment: u32) -> Self {
                Self { inner: buffer, alignment: AlignmentValue::new(alignment as u64), offset: 0 }
            }

            /// The alignment of the values' offsets.
            #[inline]
            pub fn alignment(&self) -> AlignmentValue {
                self.alignment
            }

            /// Where the next operation starts looking, before aligning.
            #[inline]
            pub fn offset(&self) -> u64 {
                self.offset
            }

            /// Sets where the next operation starts; it is rounded up to the alignment then.
            #[inline]
            pub fn set_offset(&mut self, offset: u64) {
                self.offset = offset;
            }

            /// The offset the next value goes to; `None` when rounding it up passes `u64::MAX`.
            #[inline]
            fn aligned_offset<T: ?Sized + ShaderType>(&self) -> Option<u64> {
                self.alignment.max_with(T::METADATA.alignment()).checked_round_up(self.offset)
            }

            /// The offset the next value is read from: an offset whose rounding passes `u64::MAX` lies past
            /// the end of any buffer.
            #[inline]
            fn read_offset<T: ?Sized + ShaderType>(&self, len: usize) -> Result<u64, Error> {
                self.aligned_offset::<T>().ok_or(Error::OffsetOutOfBounds { offset: self.offset, len: len as u64 })
            }
        }

        common!($name);

        /// An empty buffer whose values start at multiples of 256 bytes.
        impl<B: Default> Default for $name<B> {
            #[inline]
            fn default() -> Self {
                Self::new(B::default())
            }
        }

        impl<B: BufferMut> $name<B> {
            /// Writes `value` at the next aligned offset, zeroing the bytes skipped to get there, and gives that
            /// offset: the dynamic offset to bind it at, a `u32` as wgpu's `set_bind_group` takes it. The next
            /// value goes after it. Fails with [`Error::OffsetTooLarge`], writing nothing, when the offset
            /// does not fit in a `u32`.
            #[inline]
            #[track_caller]
    pub fn write<T: $($bound)* + WriteInto>(&mut self, value: &T) -> Result<u32, Error> {
                let () = $check;
                let too_large = Error::OffsetTooLarge { offset: self.offset };
                let offset = self.aligned_offset::<T>().ok_or(too_large)?;
                let dynamic = u32::try_from(offset).map_err(|_| Error::OffsetTooLarge { offset })?;
                let end = write_value(&mut self.inner, self.offset, offset - self.offset, room_for(value), value)?;
                self.offset = end;
                Ok(dynamic)
            }

            /// Starts over: the next value goes to offset 0, and a growable buffer is emptied (keeping its
            /// memory), so that no bytes of earlier values stay behind the new ones. A buffer that cannot
            /// change its length keeps its bytes; the next writes overwrite them from the start.
            #[inline]
            pub fn clear(&mut self) {
                self.offset = 0;
                self.inner.truncate(0);
            }
        }

        impl<B: BufferRef> $name<B> {
            /// Reads the value at the next aligned offset into `value`; the next read starts after it.
            #[inline]
            #[track_caller]
    pub fn read<T: $($bound)* + ReadFrom>(&mut self, value: &mut T) -> Result<(), Error> {
                let () = $check;
                let offset = self.read_offset::<T>(self.inner.as_bytes().len())?;
                self.offset = read_value(&self.inner, offset, value)?;
                Ok(())
            }

            /// Creates a value from the next aligned offset; the next read starts after it.
            #[inline]
            #[track_caller]
    pub fn create<T: $($bound)* + CreateFrom>(&mut self) -> Result<T, Error> {
                let () = $check;
                let offset = self.read_offset::<T>(self.inner.as_bytes().len())?;
                create_value(&self.inner, offset, &mut self.offset)
            }
        }
    };
}

/// Several values for storage bindings with dynamic offsets, each at a multiple of the alignment.
///
/// ```
/// use bufkit::DynamicStorageBuffer;
/// let mut buffer = DynamicStorageBuffer::new(Vec::new());
/// assert_eq!(buffer.write(&1u32)?, 0);
/// assert_eq!(buffer.write(&[2u32, 3])?, 256);
/// assert_eq!(buffer.as_ref().len(), 264);
/// buffer.set_offset(0);
/// assert_eq!(buffer.create::<u32>()?, 1);
/// assert_eq!(buffer.create::<[u32; 2]>()?, [2, 3]);
/// # Ok::<(), bufkit::Error>(())
/// ```
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct DynamicStorageBuffer<B> {
    inner: B,
    alignment: AlignmentValue,
    offset: u64,
}

/// Several values for uniform bindings with dynamic offsets, each at a multiple of the alignment; every
/// operation checks the uniform rules first, as [`UniformBuffer`] does.
///
/// ```
/// use bufkit::{DynamicUniformBuffer, Vec4};
/// let mut buffer = DynamicUniformBuffer::new_with_alignment([0u8; 64], 32);
/// assert_eq!(buffer.write(&Vec4::new(1.0f32, 2.0, 3.0, 4.0))?, 0);
/// assert_eq!(buffer.write(&Vec4::new(5.0f32, 6.0, 7.0, 8.0))?, 32);
/// assert!(buffer.write(&Vec4::<f32>::default()).is_err()); // would need 80 bytes
/// # Ok::<(), bufkit::Error>(())
/// ```
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct DynamicUniformBuffer<B> {
    inner: B,
    alignment: AlignmentValue,
    offset: u64,
}

dynamic!(DynamicStorageBuffer, "storage", [?Sized + ShaderType], ());
dynamic!(DynamicUniformBuffer, "uniform", [ShaderType + ShaderSize], check_uniform::<T>());

/// The bytes of a binding of `size` bytes at `offset`: what the shader sees of the buffer.
#[inline]
fn binding_window<B: BufferRef>(buffer: &B, offset: u64, size: u64) -> Result<&[u8], Error> {
    let bytes = buffer.as_bytes();
    let len = bytes.len() as u64;
    match offset.checked_add(size) {
        Some(end) if end <= len => Ok(&bytes[..end as usize]),
        _ => Err(Error::BufferTooSmall { expected: offset.saturating_add(size), found: len }),
    }
}

impl<B: BufferRef> DynamicStorageBuffer<B> {
    /// Reads the value at the next aligned offset, bound there with `binding_size` bytes (the binding's size,
    /// as wgpu's `BufferBinding` holds it), into `value`: a runtime-sized array that ends it takes the elements
    /// that fit in the binding, as the shader's `arrayLength` counts them (or as many as its `ArrayLength` or
    /// `AtomicCount` says). Without the size, the array would take the rest of the buffer, values after it
    /// included. The next read starts after the binding.
    ///
    /// ```
    /// use bufkit::{DynamicStorageBuffer, ShaderType};
    ///
    /// #[derive(ShaderType, Debug, PartialEq)]
    /// struct Samples {
    ///     scale: f32,
    ///     #[shader(size(runtime))]
    ///     items: Vec<f32>,
    /// }
    ///
    /// let mut buffer = DynamicStorageBuffer::new(Vec::new());
    /// let a = Samples { scale: 1.0, items: vec![1.0, 2.0, 3.0] };
    /// let b = Samples { scale: 2.0, items: vec![4.0] };
    /// let (at_a, at_b) = (buffer.write(&a)?, buffer.write(&b)?);
    /// let (size_a, size_b) = (a.size().get(), b.size().get()); // the bindings' sizes
    ///
    /// buffer.set_offset(at_a.into());
    /// assert_eq!(buffer.create_sized::<Samples>(size_a)?, a);
    /// buffer.set_offset(at_b.into());
    /// assert_eq!(buffer.create_sized::<Samples>(size_b)?, b);
    /// # Ok::<(), bufkit::Error>(())
    /// ```
    #[inline]
    pub fn read_sized<T: ?Sized + ShaderType + ReadFrom>(
        &mut self,
        value: &mut T,
        binding_size: u64,
    ) -> Result<(), Error> {
        let offset = self.read_offset::<T>(self.inner.as_bytes().len())?;
        read_value(&binding_window(&self.inner, offset, binding_size)?, offset, value)?;
        self.offset = offset + binding_size;
        Ok(())
    }

    /// Creates the value at the next aligned offset, bound there with `binding_size` bytes, as
    /// [`read_sized`](Self::read_sized) reads it. The next read starts after the binding.
    #[inline]
    pub fn create_sized<T: ShaderType + CreateFrom>(&mut self, binding_size: u64) -> Result<T, Error> {
        let offset = self.read_offset::<T>(self.inner.as_bytes().len())?;
        let value = create_value(&binding_window(&self.inner, offset, binding_size)?, offset, &mut 0);
        if value.is_ok() {
            self.offset = offset + binding_size;
        }
        value
    }
}
