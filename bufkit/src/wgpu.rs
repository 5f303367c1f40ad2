//! With the feature `wgpu`: bufkit's vertex layouts as wgpu's types (those of `wgpu-types`, the types crate of
//! wgpu's release line 31, which `wgpu` re-exports as its own).
//!
//! [`VertexBufferLayout`](crate::VertexBufferLayout) stays bufkit's stable, plain form; these convert it.
//! `wgpu::VertexBufferLayout` itself lives in `wgpu`, which bufkit does not depend on: the
//! [`wgpu_vertex_layout!`](crate::wgpu_vertex_layout) macro writes one in the user's crate, from
//! [`attributes`] and [`step_mode`].
//!
//! ```
//! use bufkit::{Vec3, VertexLayout};
//!
//! #[derive(VertexLayout)]
//! struct Vertex { position: Vec3<f32>, color: [u8; 4] }
//!
//! let attributes = bufkit::wgpu::attributes::<Vertex>();
//! assert_eq!(attributes[1].format, wgpu_types::VertexFormat::Uint8x4);
//! assert_eq!((attributes[1].offset, attributes[1].shader_location), (12, 1));
//! // In a crate depending on wgpu:
//! // let layout: wgpu::VertexBufferLayout<'static> = bufkit::wgpu_vertex_layout!(Vertex);
//! ```

use core::marker::PhantomData;

use wgpu_types as wt;

use crate::vertex::AttributeVisitor;
use crate::{VertexAttribute, VertexFormat, VertexLayout, VertexStepMode};

/// wgpu's name of a format.
pub const fn format(f: VertexFormat) -> wt::VertexFormat {
    use wt::VertexFormat as W;
    use VertexFormat as F;
    match f {
        F::Uint8 => W::Uint8,
        F::Uint8x2 => W::Uint8x2,
        F::Uint8x4 => W::Uint8x4,
        F::Sint8 => W::Sint8,
        F::Sint8x2 => W::Sint8x2,
        F::Sint8x4 => W::Sint8x4,
        F::Unorm8 => W::Unorm8,
        F::Unorm8x2 => W::Unorm8x2,
        F::Unorm8x4 => W::Unorm8x4,
        F::Snorm8 => W::Snorm8,
        F::Snorm8x2 => W::Snorm8x2,
        F::Snorm8x4 => W::Snorm8x4,
        F::Uint16 => W::Uint16,
        F::Uint16x2 => W::Uint16x2,
        F::Uint16x4 => W::Uint16x4,
        F::Sint16 => W::Sint16,
        F::Sint16x2 => W::Sint16x2,
        F::Sint16x4 => W::Sint16x4,
        F::Unorm16 => W::Unorm16,
        F::Unorm16x2 => W::Unorm16x2,
        F::Unorm16x4 => W::Unorm16x4,
        F::Snorm16 => W::Snorm16,
        F::Snorm16x2 => W::Snorm16x2,
        F::Snorm16x4 => W::Snorm16x4,
        F::Float16 => W::Float16,
        F::Float16x2 => W::Float16x2,
        F::Float16x4 => W::Float16x4,
        F::Float32 => W::Float32,
        F::Float32x2 => W::Float32x2,
        F::Float32x3 => W::Float32x3,
        F::Float32x4 => W::Float32x4,
        F::Uint32 => W::Uint32,
        F::Uint32x2 => W::Uint32x2,
        F::Uint32x3 => W::Uint32x3,
        F::Uint32x4 => W::Uint32x4,
        F::Sint32 => W::Sint32,
        F::Sint32x2 => W::Sint32x2,
        F::Sint32x3 => W::Sint32x3,
        F::Sint32x4 => W::Sint32x4,
        F::Unorm10_10_10_2 => W::Unorm10_10_10_2,
        F::Unorm8x4Bgra => W::Unorm8x4Bgra,
    }
}

/// wgpu's name of a step mode.
pub const fn step_mode_of(s: VertexStepMode) -> wt::VertexStepMode {
    match s {
        VertexStepMode::Vertex => wt::VertexStepMode::Vertex,
        VertexStepMode::Instance => wt::VertexStepMode::Instance,
    }
}

/// wgpu's form of an attribute.
pub const fn attribute(a: VertexAttribute) -> wt::VertexAttribute {
    wt::VertexAttribute { format: format(a.format), offset: a.offset, shader_location: a.shader_location }
}

impl From<VertexFormat> for wt::VertexFormat {
    fn from(f: VertexFormat) -> Self {
        format(f)
    }
}

impl From<VertexStepMode> for wt::VertexStepMode {
    fn from(s: VertexStepMode) -> Self {
        step_mode_of(s)
    }
}

impl From<VertexAttribute> for wt::VertexAttribute {
    fn from(a: VertexAttribute) -> Self {
        attribute(a)
    }
}

/// `V`'s attributes as wgpu's, for `wgpu::VertexBufferLayout::attributes`: made in constant evaluation, once
/// per type, and borrowed for the whole program.
pub fn attributes<V: VertexLayout>() -> &'static [wt::VertexAttribute] {
    V::visit_attributes::<Convert>()
}

/// `V`'s step mode as wgpu's.
pub const fn step_mode<V: VertexLayout>() -> wt::VertexStepMode {
    step_mode_of(V::STEP_MODE)
}

struct Convert;

impl AttributeVisitor for Convert {
    type Output = &'static [wt::VertexAttribute];
    fn visit<V: VertexLayout, const N: usize>() -> Self::Output {
        Converted::<V, N>::REF
    }
}

struct Converted<V, const N: usize>(PhantomData<V>);

impl<V: VertexLayout, const N: usize> Converted<V, N> {
    const ALL: [wt::VertexAttribute; N] = {
        let from = V::ATTRIBUTES;
        assert!(from.len() == N, "a vertex layout's attribute count differs from its attributes");
        let mut out = [attribute(VertexAttribute { format: VertexFormat::Float32, offset: 0, shader_location: 0 }); N];
        let mut i = 0;
        while i < N {
            out[i] = attribute(from[i]);
            i += 1;
        }
        out
    };
    const REF: &'static [wt::VertexAttribute] = &Self::ALL;
}

/// A `wgpu::VertexBufferLayout<'static>` of a [`VertexLayout`] type, written in the calling crate (which
/// depends on `wgpu`, and names it `wgpu`): its stride, step mode and attributes, for the render pipeline's
/// `VertexState::buffers`.
///
/// ```ignore
/// let buffers = [bufkit::wgpu_vertex_layout!(Vertex), bufkit::wgpu_vertex_layout!(Instance)];
/// let vertex = wgpu::VertexState { module: &module, entry_point: Some("vs_main"), buffers: &buffers, .. };
/// ```
#[macro_export]
macro_rules! wgpu_vertex_layout {
    ($v:ty) => {
        wgpu::VertexBufferLayout {
            array_stride: <$v as $crate::VertexLayout>::LAYOUT.array_stride,
            step_mode: $crate::wgpu::step_mode::<$v>(),
            attributes: $crate::wgpu::attributes::<$v>(),
        }
    };
}
