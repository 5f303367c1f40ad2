// A `usize` field: the first error is at its type and says what to use instead.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ `usize` is not a type that a shader can share with the host
struct S {
    a: u32,
    count: usize,
//~        ^ first: use `u32` for `bool` and `usize`
//~        ^ `usize` is not a type that a shader can share with the host
//~        ^ `usize` is not a shader type of fixed size
}

fn main() {}
