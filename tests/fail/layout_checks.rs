// Attribute values below what the field's type needs fail while the compiler evaluates the checks, at the
// attribute's value; equal values pass.
use bufkit::{ShaderType, Vec4};

#[derive(ShaderType)]
struct TooSmall {
    #[shader(align(4))]
//~                ^ shader(align) attribute value must be at least 16 (field's type alignment)
    a: Vec4<f32>,
    #[shader(size(8))]
//~               ^ size attribute value must be at least 16 (field's type size)
    b: Vec4<f32>,
    #[shader(align(16), size(16))]
    exact: Vec4<f32>,
}

fn main() {}
