//! The names that derived code uses, always as `::bufkit::private::X`. Only re-exports live here.

pub use crate::assert::{
    concat_panic, consume_zsts, fail_align_attr, fail_gap, fail_offset, fail_size_attr, Piece, PieceOf,
};
pub use crate::io::{BufferMut, BufferRef, ReadContext, Reader, WriteContext, Writer};
pub use crate::layout::{AlignmentValue, Metadata, SaturatingSize, SizeValue, StructMetadata};
pub use crate::traits::{CalculateSizeFor, CreateFrom, ReadFrom, RuntimeSizedArray, ShaderSize, ShaderType, WriteInto};
pub use crate::types::ArrayLength;
pub use crate::uniform::{check_uniform_member, uniform_layout_fault, UniformFault, UniformMember};
pub use crate::vertex::{
    vertex_attributes, vertex_format, write_attribute, AttributeVisitor, VertexAttribute, VertexLayout, VertexOut,
    VertexStepMode,
};
pub use crate::wgsl::{
    wgsl_struct_shape, write_wgsl_struct_type, WgslDeclarations, WgslMember, WgslShape, WgslStruct, WgslType,
};
pub use crate::{__bufkit_build_struct as build_struct, concat_assert};
pub use alloc::string::String;
