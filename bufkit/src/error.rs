//! The one error type of buffer operations.

use core::fmt;

/// Why a buffer operation failed. Every variant names what the operation expected and what it found.
///
/// ```
/// use bufkit::{Error, StorageBuffer};
/// let mut buffer = StorageBuffer::new([0u8; 8]);
/// let err = buffer.write(&[1u32, 2, 3]).unwrap_err();
/// assert_eq!(err, Error::BufferTooSmall { expected: 12, found: 8 });
/// assert_eq!(err.to_string(), "buffer too small: expected at least 12 bytes, found 8");
/// ```
#[derive(Clone, Debug, PartialEq, Eq)]
#[non_exhaustive]
pub enum Error {
    /// The buffer holds fewer bytes than the operation needs.
    BufferTooSmall {
        /// The bytes the operation needs (from the start of the buffer).
        expected: u64,
        /// The bytes the buffer holds.
        found: u64,
    },
    /// A runtime-sized array's recorded length ([`ArrayLength`](crate::ArrayLength)) needs more bytes than
    /// the buffer holds from the array's start.
    ArrayLengthTooLarge {
        /// The recorded number of elements.
        length: u64,
        /// The bytes that many elements need.
        expected: u64,
        /// The bytes left in the buffer at the array's start.
        found: u64,
    },
    /// A runtime-sized array's length differs from the length recorded for it; a length that does not fit
    /// in the `u32` of an [`ArrayLength`](crate::ArrayLength) ends up here.
    ArrayLengthMismatch {
        /// The length recorded in the writer's context.
        recorded: u64,
        /// The array's actual length.
        actual: u64,
    },
    /// An [`ArrayLength`](crate::ArrayLength) was written outside a struct that records the length of its
    /// runtime-sized array.
    ArrayLengthUnknown,
    /// The requested offset lies past the end of the buffer.
    OffsetOutOfBounds {
        /// The requested offset.
        offset: u64,
        /// The buffer's length.
        len: u64,
    },
    /// A dynamic buffer's value would start at an offset that a dynamic offset (a `u32`) cannot name.
    OffsetTooLarge {
        /// The offset the value would start at.
        offset: u64,
    },
    /// A growable buffer could not be enlarged to the size needed.
    OutOfMemory {
        /// The size in bytes that was requested.
        requested: u64,
    },
}

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            Error::BufferTooSmall { expected, found } => {
                write!(f, "buffer too small: expected at least {expected} bytes, found {found}")
            }
            Error::ArrayLengthTooLarge { length, expected, found } => {
                write!(f, "runtime-sized array length {length} does not fit: expected {expected} bytes, found {found}")
            }
            Error::ArrayLengthMismatch { recorded, actual } => write!(
                f,
                "runtime-sized array has {actual} elements, but its recorded length is {recorded} \
                 (a length must fit in u32)"
            ),
            Error::ArrayLengthUnknown => {
                f.write_str("`ArrayLength` written without a runtime-sized array whose length it could record")
            }
            Error::OffsetOutOfBounds { offset, len } => {
                write!(f, "offset {offset} is past the end of the buffer: expected at most {len}, found {offset}")
            }
            Error::OffsetTooLarge { offset } => {
                write!(f, "dynamic offset too large: expected at most {}, found {offset}", u32::MAX)
            }
            Error::OutOfMemory { requested } => {
                write!(f, "cannot enlarge the buffer to {requested} bytes")
            }
        }
    }
}

#[cfg(feature = "std")]
impl std::error::Error for Error {}
