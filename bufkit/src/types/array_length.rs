//! `ArrayLength`: a `u32` field holding the length of its struct's runtime-sized array.

use crate::io::{BufferMut, BufferRef, Reader, Writer};
use crate::{CreateFrom, Error, Metadata, ReadFrom, ShaderSize, ShaderType, WriteInto};

/// A `u32` field that holds the number of elements of the runtime-sized array that ends its struct.
///
/// Writing a struct writes the array's length here; reading one reads the length back and the array then
/// reads exactly that many elements (an error when they do not fit in the buffer). A struct can have one
/// such field, and only if its last field is marked `#[shader(size(runtime))]`.
///
/// ```
/// use bufkit::{ArrayLength, ShaderType};
/// assert_eq!(<ArrayLength as ShaderType>::METADATA.min_size().get(), 4);
/// ```
///
/// An array of `ArrayLength`s, fixed or runtime-sized, has no layout: each element would be written on its
/// own, with no length to write. That is a compile error, at the field in a derived struct:
///
/// ```compile_fail
/// let _ = bufkit::to_bytes(&[bufkit::ArrayLength; 2]);
/// ```
///
/// ```compile_fail
/// let _ = bufkit::to_bytes(&vec![bufkit::ArrayLength; 2]);
/// ```
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub struct ArrayLength;

impl ShaderType for ArrayLength {
    type ExtraMetadata = ();
    const METADATA: Metadata<()> = Metadata::of_leaf(4, 4, false);
}

impl ShaderSize for ArrayLength {
    const IS_ARRAY_LENGTH: bool = true;
}

impl WriteInto for ArrayLength {
    #[inline]
    fn write_into<B: BufferMut>(&self, writer: &mut Writer<B>) {
        match writer.ctx.rts_array_length {
            Some(length) => writer.write_array(&length.to_le_bytes()),
            // Writing a made-up length would give the shader a wrong array.
            None => writer.fail(Error::ArrayLengthUnknown),
        }
    }
}

impl ReadFrom for ArrayLength {
    #[inline]
    fn read_from<B: BufferRef>(&mut self, reader: &mut Reader<B>) {
        *self = Self::create_from(reader);
    }
}

impl CreateFrom for ArrayLength {
    #[inline]
    fn create_from<B: BufferRef>(reader: &mut Reader<B>) -> Self {
        if let Some(bytes) = reader.next_bytes(4) {
            let mut length = [0; 4];
            length.copy_from_slice(bytes);
            reader.ctx.rts_array_length = Some(u32::from_le_bytes(length));
        }
        ArrayLength
    }
}
