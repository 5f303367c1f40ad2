// A hand-written `write_vertex` hands the writer each field for all of the vertex's borrow: a value that
// lives shorter (a local, what a cell's guard lends) is the compiler's error, so the writers are only ever
// shown places of the vertex itself or of values that outlive it.
use std::cell::RefCell;

use bufkit::private::{write_attribute, AttributeVisitor};
use bufkit::vertex::VertexOut;
use bufkit::{VertexAttribute, VertexFormat, VertexLayout, VertexStepMode};

struct Guarded {
    a: RefCell<f32>,
}

impl VertexLayout for Guarded {
    const ATTRIBUTES: &'static [VertexAttribute] =
        &[VertexAttribute { format: VertexFormat::Float32, offset: 0, shader_location: 0 }];
    const STEP_MODE: VertexStepMode = VertexStepMode::Vertex;
    const WGSL_NAME: &'static str = "Guarded";
    const WGSL_MEMBERS: &'static [&'static str] = &["a"];
    fn write_vertex<'v>(&'v self, out: &mut impl VertexOut<'v>) {
        let a = self.a.borrow();
        write_attribute(&*a, out, 0);
//~                       ^ `a` does not live long enough
        let local = 1.0f32;
        write_attribute(&local, out, 0);
//~                     ^ `local` does not live long enough
    }
    fn visit_attributes<V: AttributeVisitor>() -> V::Output {
        unimplemented!()
    }
}

fn main() {}
