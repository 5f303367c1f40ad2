// A vector of `f64`s: the first error is at the field's type, names the component and says what to use.
use bufkit::{ShaderType, Vec3};

#[derive(ShaderType)]
//~      ^ `f64` is not a component type of WGSL's vectors
struct S {
    a: u32,
    wide: Vec3<f64>,
//~       ^ first: use `f32` for `f64`
//~       ^ `f64` is not a component type of WGSL's vectors
}

fn main() {}
