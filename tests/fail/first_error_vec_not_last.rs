// A `Vec` that is not the last field: the first error is at its type and says to put it last and mark it.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ `Vec<f32>` is not a shader type of fixed size
struct S {
    data: Vec<f32>,
//~       ^ first: a runtime-sized array (`Vec<T>`, `[T]`) can only be the last field of a struct, marked `#[shader(size(runtime))]`
//~       ^ `Vec<f32>` is not a shader type of fixed size
    a: u32,
}

fn main() {}
