// An `f64` field: the first error is at its type and says what to use instead.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ `f64` is not a type that a shader can share with the host
struct S {
    a: u32,
    wide: f64,
//~       ^ first: `f32` for `f64`
//~       ^ `f64` is not a type that a shader can share with the host
//~       ^ `f64` is not a shader type of fixed size
}

fn main() {}
