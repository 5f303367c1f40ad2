// An attribute check on a field typed by the struct's parameter runs for each instantiation, and fails at the
// attribute's value for one whose type needs more.
use bufkit::{ShaderSize, ShaderType, Vec4};

#[derive(ShaderType)]
struct G<T: ShaderType + ShaderSize> {
    #[shader(align(4))]
//~                ^ shader(align) attribute value must be at least 16 (field's type alignment)
    a: T,
}

const _: u64 = <G<u32> as ShaderType>::METADATA.offset(0);
const _: u64 = <G<Vec4<f32>> as ShaderType>::METADATA.offset(0);

fn main() {}
