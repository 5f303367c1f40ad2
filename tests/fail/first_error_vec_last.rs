// A last `Vec` without `#[shader(size(runtime))]`: the first error is at its type and says to mark it.
use bufkit::ShaderType;

#[derive(ShaderType)]
struct S {
    a: u32,
    data: Vec<f32>,
//~       ^ first: a runtime-sized array (`Vec<T>`, `[T]`) can only be the last field of a struct, marked `#[shader(size(runtime))]`
//~       ^ `Vec<f32>` is not a shader type of fixed size
}

fn main() {}
