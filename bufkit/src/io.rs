//! Moving bytes: the buffer traits, and the [`Writer`] and [`Reader`] that the I/O traits work through.
//!
//! Derived code and the buffers use these; a program needs them only to implement
//! [`WriteInto`](crate::WriteInto), [`ReadFrom`](crate::ReadFrom) or [`CreateFrom`](crate::CreateFrom) by hand
//! for a type of its own, or [`BufferRef`] and [`BufferMut`] for a byte buffer of its own (a mapped GPU
//! buffer's range, say). They are not at the crate's root, which holds what a program writes with:
//!
//! ```compile_fail
//! use bufkit::{BufferMut, BufferRef, Reader, Writer};
//! ```
//!
//! The derived `write_into`, `read_from` and `create_from` return nothing, so a failure (the buffer ends too
//! early, a recorded array length does not fit) is kept inside the writer or reader: the first error is
//! recorded, every later operation does nothing, and the buffer method that ran the operation returns the
//! error. Nothing is ever read or written outside the buffer.

use alloc::vec::Vec;

use crate::Error;

/// A byte buffer that values can be read from.
///
/// Implemented for `[u8]`, `[u8; N]`, `Vec<u8>` and references to them.
pub trait BufferRef {
    /// The buffer's bytes.
    fn as_bytes(&self) -> &[u8];
}

/// A byte buffer that values can be written into.
///
/// Implemented for `[u8]`, `[u8; N]` (fixed length) and `Vec<u8>` (grows on demand), and for mutable
/// references to them.
pub trait BufferMut {
    /// The buffer's length in bytes.
    fn len(&self) -> usize;

    /// Whether the buffer has no bytes.
    fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The buffer's bytes.
    fn as_bytes_mut(&mut self) -> &mut [u8];

    /// Makes the buffer at least `len` bytes long, new bytes being zero. A buffer that cannot grow (the
    /// default) only checks that it is long enough.
    fn try_enlarge(&mut self, len: usize) -> Result<(), Error> {
        if len <= self.len() {
            Ok(())
        } else {
            Err(Error::BufferTooSmall { expected: len as u64, found: self.len() as u64 })
        }
    }

    /// Shortens a growable buffer to `len` bytes; a buffer that cannot change its length (the default)
    /// stays as it is.
    fn truncate(&mut self, len: usize) {
        let _ = len;
    }
}

impl BufferRef for [u8] {
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        self
    }
}

impl<const N: usize> BufferRef for [u8; N] {
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        self
    }
}

impl BufferRef for Vec<u8> {
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        self
    }
}

impl<T: BufferRef + ?Sized> BufferRef for &T {
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        (**self).as_bytes()
    }
}

impl<T: BufferRef + ?Sized> BufferRef for &mut T {
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        (**self).as_bytes()
    }
}

impl BufferMut for [u8] {
    #[inline]
    fn len(&self) -> usize {
        <[u8]>::len(self)
    }
    #[inline]
    fn as_bytes_mut(&mut self) -> &mut [u8] {
        self
    }
}

impl<const N: usize> BufferMut for [u8; N] {
    #[inline]
    fn len(&self) -> usize {
        N
    }
    #[inline]
    fn as_bytes_mut(&mut self) -> &mut [u8] {
        self
    }
}

impl BufferMut for Vec<u8> {
    #[inline]
    fn len(&self) -> usize {
        Vec::len(self)
    }
    #[inline]
    fn as_bytes_mut(&mut self) -> &mut [u8] {
        self
    }
    #[inline]
    fn try_enlarge(&mut self, len: usize) -> Result<(), Error> {
        // A buffer written again and again (a uniform block every frame) already has the length: that is one
        // comparison here, and the growing stays out of the caller's code.
        if len > Vec::len(self) {
            grow(self, len)
        } else {
            Ok(())
        }
    }
    #[inline]
    fn truncate(&mut self, len: usize) {
        // A buffer written again and again already has the length: then nothing is stored.
        if len < Vec::len(self) {
            Vec::truncate(self, len)
        }
    }
}

#[cold]
#[inline(never)]
fn grow(bytes: &mut Vec<u8>, len: usize) -> Result<(), Error> {
    // try_reserve turns an absurd size into an error instead of an abort.
    bytes.try_reserve(len - bytes.len()).map_err(|_| Error::OutOfMemory { requested: len as u64 })?;
    bytes.resize(len, 0);
    Ok(())
}

impl<T: BufferMut + ?Sized> BufferMut for &mut T {
    #[inline]
    fn len(&self) -> usize {
        (**self).len()
    }
    #[inline]
    fn as_bytes_mut(&mut self) -> &mut [u8] {
        (**self).as_bytes_mut()
    }
    #[inline]
    fn try_enlarge(&mut self, len: usize) -> Result<(), Error> {
        (**self).try_enlarge(len)
    }
    #[inline]
    fn truncate(&mut self, len: usize) {
        (**self).truncate(len)
    }
}

/// What a write records for the values written after it.
#[doc(hidden)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct WriteContext {
    /// The length of the runtime-sized array of the struct being written, recorded before its fields so that
    /// its [`ArrayLength`](crate::ArrayLength) field can write it.
    pub rts_array_length: Option<u32>,
}

/// What a read records for the values read after it.
#[doc(hidden)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct ReadContext {
    /// The length read from an [`ArrayLength`](crate::ArrayLength), used by the runtime-sized array after it.
    pub rts_array_length: Option<u32>,
    /// The count read from an [`AtomicCount`](crate::AtomicCount): the runtime-sized array after it reads that
    /// many elements, or as many as the buffer holds when they are fewer.
    pub rts_array_count: Option<u32>,
}

/// Where a [`Writer`] or a [`Reader`] stands in its buffer, and the first error it recorded.
#[derive(Debug)]
struct Position {
    // Stays within the buffer; usize::MAX once an error was recorded, which makes every later access fail
    // without a check of its own.
    pos: usize,
    error: Option<Error>,
}

impl Position {
    /// At `offset` in a buffer of `len` bytes; an offset past the end is recorded as an error.
    #[inline]
    fn new(offset: usize, len: usize) -> Self {
        let mut at = Position { pos: offset, error: None };
        if offset > len {
            at.fail(Error::OffsetOutOfBounds { offset: offset as u64, len: len as u64 });
        }
        at
    }

    /// A position that takes no bytes and records only explicit failures: see [`Writer::probe`].
    #[inline]
    fn probe() -> Self {
        Position { pos: usize::MAX, error: None }
    }

    #[inline]
    fn fail(&mut self, error: Error) {
        if self.error.is_none() {
            self.error = Some(error);
        }
        self.pos = usize::MAX;
    }

    // Inlined, and without handing the writer or reader to a call: it then stays in registers in the hot
    // loops, where bytes stored into the buffer could otherwise alias it and force a reload after every
    // store. And no call at all: this failing side is inlined at every field of a derived `write_into` and
    // in every buffer's `write`, whose size decides whether the compiler inlines them into their callers.
    // A position of usize::MAX means an error is already recorded (a real position is at most the length).
    #[inline]
    fn fail_short(&mut self, n: usize, len: usize) {
        let pos = self.pos;
        if pos != usize::MAX {
            self.error =
                Some(Error::BufferTooSmall { expected: (pos as u64).saturating_add(n as u64), found: len as u64 });
        }
        self.pos = usize::MAX;
    }

    /// The range of the next `n` bytes of a buffer of `len` bytes, moving past them; `None` (and an error
    /// recorded) when the buffer ends sooner.
    #[inline]
    fn take(&mut self, n: usize, len: usize) -> Option<core::ops::Range<usize>> {
        let pos = self.pos;
        let end = pos.wrapping_add(n);
        // end < pos catches an overflow of pos + n, and the position after an error (usize::MAX).
        if end < pos || end > len {
            self.fail_short(n, len);
            return None;
        }
        self.pos = end;
        Some(pos..end)
    }

    #[inline]
    fn finish(self) -> Result<usize, Error> {
        match self.error {
            None => Ok(self.pos),
            Some(e) => Err(e),
        }
    }
}

impl Writer<&'static mut [u8]> {
    /// A writer that stores nothing: every access to bytes is skipped, and only explicit
    /// [`fail`](Writer::fail)s are recorded (an [`ArrayLength`](crate::ArrayLength) without a recorded length,
    /// an array whose length differs from the recorded one). The buffers run a value through one before
    /// writing it, so that those failures leave the buffer as it was.
    #[doc(hidden)]
    #[inline]
    pub fn probe() -> Self {
        Writer { ctx: WriteContext::default(), buffer: &mut [], at: Position::probe() }
    }
}

/// A position in a buffer that values are written to, one after another.
///
/// ```
/// use bufkit::{io::Writer, WriteInto};
/// let mut bytes = [0xffu8; 8];
/// let mut writer = Writer::new(&mut bytes[..], 0);
/// 7u32.write_into(&mut writer);
/// writer.advance(4); // padding is written as zeros
/// assert_eq!(writer.finish(), Ok(8));
/// assert_eq!(bytes, [7, 0, 0, 0, 0, 0, 0, 0]);
/// ```
#[derive(Debug)]
pub struct Writer<B: BufferMut> {
    /// What this write records for the values written after it.
    #[doc(hidden)]
    pub ctx: WriteContext,
    buffer: B,
    at: Position,
}

impl<B: BufferMut> Writer<B> {
    /// A writer that starts at `offset` in `buffer`. An offset past the buffer's end is recorded as an error.
    #[inline]
    pub fn new(buffer: B, offset: usize) -> Self {
        let at = Position::new(offset, buffer.len());
        Writer { ctx: WriteContext::default(), buffer, at }
    }

    /// The current position in bytes from the buffer's start. Unspecified after an error, and in the run
    /// without bytes that the buffers make before each write (to find failures before a byte changes):
    /// compute with it only after an access that gave bytes.
    #[inline]
    pub fn position(&self) -> usize {
        self.at.pos
    }

    /// The first error recorded, if any.
    #[inline]
    pub fn error(&self) -> Option<&Error> {
        self.at.error.as_ref()
    }

    /// Records `error` unless an earlier one was recorded, and turns every later operation into a no-op.
    #[inline]
    pub fn fail(&mut self, error: Error) {
        self.at.fail(error)
    }

    /// Whether this is a [`probe`](Writer::probe): a write that stores nothing and only collects the
    /// failures that a value's type and context decide. An implementation of [`WriteInto`](crate::WriteInto)
    /// that writes the elements of an array through writers of their own runs the first element through a
    /// probe of its own here (the elements' failures come from their type, alike for all).
    #[doc(hidden)]
    #[inline]
    pub fn is_probe(&self) -> bool {
        self.at.pos == usize::MAX && self.at.error.is_none()
    }

    /// The next `n` bytes, for the caller to fill, and moves past them; `None` (and an error recorded) when
    /// the buffer ends sooner.
    #[inline]
    pub fn next_bytes(&mut self, n: usize) -> Option<&mut [u8]> {
        let range = self.at.take(n, self.buffer.as_bytes_mut().len())?;
        Some(&mut self.buffer.as_bytes_mut()[range])
    }

    /// Writes `bytes` at the current position and moves past them.
    #[inline]
    pub fn write(&mut self, bytes: &[u8]) {
        if let Some(dst) = self.next_bytes(bytes.len()) {
            dst.copy_from_slice(bytes);
        }
    }

    /// Writes `bytes` at the current position and moves past them.
    #[inline]
    pub fn write_array<const N: usize>(&mut self, bytes: &[u8; N]) {
        self.write(bytes)
    }

    /// Writes `n` zero bytes (padding) and moves past them.
    #[inline]
    pub fn advance(&mut self, n: usize) {
        if n != 0 {
            if let Some(dst) = self.next_bytes(n) {
                dst.fill(0);
            }
        }
    }

    /// Ends the write: the position after the last byte written, or the first error recorded.
    #[inline]
    pub fn finish(self) -> Result<usize, Error> {
        self.at.finish()
    }
}

/// A position in a buffer that values are read from, one after another.
///
/// ```
/// use bufkit::{io::Reader, CreateFrom};
/// let bytes = [7u8, 0, 0, 0, 9, 0, 0, 0];
/// let mut reader = Reader::new(&bytes[..], 0);
/// reader.advance(4);
/// assert_eq!(u32::create_from(&mut reader), 9);
/// assert_eq!(reader.finish(), Ok(8));
/// ```
#[derive(Debug)]
pub struct Reader<B: BufferRef> {
    /// What this read records for the values read after it.
    #[doc(hidden)]
    pub ctx: ReadContext,
    buffer: B,
    at: Position,
}

impl<B: BufferRef> Reader<B> {
    /// A reader that starts at `offset` in `buffer`. An offset past the buffer's end is recorded as an error.
    #[inline]
    pub fn new(buffer: B, offset: usize) -> Self {
        let at = Position::new(offset, buffer.as_bytes().len());
        Reader { ctx: ReadContext::default(), buffer, at }
    }

    /// The current position in bytes from the buffer's start (unspecified after an error).
    #[inline]
    pub fn position(&self) -> usize {
        self.at.pos
    }

    /// The bytes left after the current position (0 after an error).
    #[inline]
    pub fn remaining(&self) -> usize {
        self.buffer.as_bytes().len().saturating_sub(self.at.pos)
    }

    /// The first error recorded, if any.
    #[inline]
    pub fn error(&self) -> Option<&Error> {
        self.at.error.as_ref()
    }

    /// Records `error` unless an earlier one was recorded, and turns every later operation into a no-op.
    #[inline]
    pub fn fail(&mut self, error: Error) {
        self.at.fail(error)
    }

    /// The next `n` bytes, and moves past them; `None` (and an error recorded) when the buffer ends sooner.
    #[inline]
    pub fn next_bytes(&mut self, n: usize) -> Option<&[u8]> {
        let range = self.at.take(n, self.buffer.as_bytes().len())?;
        Some(&self.buffer.as_bytes()[range])
    }

    /// The next `N` bytes, and moves past them; zeros (and an error recorded) when the buffer ends sooner.
    #[inline]
    pub fn read_array<const N: usize>(&mut self) -> [u8; N] {
        let mut out = [0u8; N];
        if let Some(src) = self.next_bytes(N) {
            out.copy_from_slice(src);
        }
        out
    }

    /// Skips `n` bytes (padding).
    #[inline]
    pub fn advance(&mut self, n: usize) {
        if n != 0 {
            let _ = self.next_bytes(n);
        }
    }

    /// Ends the read: the position after the last byte read, or the first error recorded.
    #[inline]
    pub fn finish(self) -> Result<usize, Error> {
        self.at.finish()
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use alloc::vec;

    // The failing side of an access records its error without a call and tells "already failed" by the
    // position alone: whichever failure comes first must be the one reported, and nothing may be written
    // after it.
    #[test]
    fn the_first_failure_is_the_one_reported() {
        type Step = fn(&mut Writer<&mut [u8]>);
        let short: Step = |w| w.write(&[9; 8]);
        let explicit: Step = |w| w.fail(Error::ArrayLengthUnknown);
        let past_end: Step = |w| w.write_array(&[9; 4]);
        let huge: Step = |w| w.advance(usize::MAX);
        #[rustfmt::skip]
        let cases: [(&str, usize, &[Step], Error); 5] = [
            ("too short, then an explicit failure", 2, &[short, explicit],
             Error::BufferTooSmall { expected: 10, found: 6 }),
            ("an explicit failure, then too short", 2, &[explicit, short], Error::ArrayLengthUnknown),
            ("started past the end, then a write", 7, &[past_end], Error::OffsetOutOfBounds { offset: 7, len: 6 }),
            ("a length that overflows the position", 3, &[huge, explicit],
             Error::BufferTooSmall { expected: (usize::MAX as u64).saturating_add(3), found: 6 }),
            ("a fitting write, then one past the end", 0, &[past_end, short],
             Error::BufferTooSmall { expected: 12, found: 6 }),
        ];
        for (name, offset, steps, want) in cases {
            let mut bytes = [0xAAu8; 6];
            let mut writer = Writer::new(&mut bytes[..], offset);
            for step in steps {
                step(&mut writer);
            }
            assert_eq!(writer.error(), Some(&want), "{name}");
            assert_eq!(writer.finish(), Err(want), "{name}");
            let written = if offset == 0 { 4 } else { 0 };
            assert!(bytes[written..].iter().all(|&b| b == 0xAA), "{name}: bytes written after the failure");
        }
    }

    #[test]
    fn a_reader_reports_its_first_failure_too() {
        let bytes = [1u8; 6];
        let mut reader = Reader::new(&bytes[..], 4);
        assert_eq!(reader.read_array::<4>(), [0; 4]);
        reader.fail(Error::ArrayLengthUnknown);
        assert_eq!(reader.next_bytes(0), None, "nothing is read after a failure");
        assert_eq!(reader.finish(), Err(Error::BufferTooSmall { expected: 8, found: 6 }));

        let mut reader = Reader::new(&bytes[..], 0);
        reader.fail(Error::ArrayLengthUnknown);
        reader.advance(2);
        assert_eq!(reader.finish(), Err(Error::ArrayLengthUnknown));
    }

    #[test]
    fn a_growable_buffer_grows_with_zeros_and_never_shrinks_when_enlarged() {
        let mut bytes = vec![7u8; 3];
        assert_eq!(BufferMut::try_enlarge(&mut bytes, 2), Ok(()));
        assert_eq!(bytes, [7, 7, 7]);
        assert_eq!(BufferMut::try_enlarge(&mut bytes, 5), Ok(()));
        assert_eq!(bytes, [7, 7, 7, 0, 0]);
        assert_eq!(
            BufferMut::try_enlarge(&mut bytes, usize::MAX),
            Err(Error::OutOfMemory { requested: usize::MAX as u64 })
        );
        assert_eq!(bytes, [7, 7, 7, 0, 0]);
    }
}
