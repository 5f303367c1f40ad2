// A field of a struct of the user's own without the derive: the first error is at its type and says to
// derive `ShaderType` for it.
use bufkit::ShaderType;

struct Inner {
    x: f32,
}

#[derive(ShaderType)]
//~      ^ `Inner` is not a type that a shader can share with the host
struct S {
    a: u32,
    inner: Inner,
//~        ^ first: a struct of your own is a shader type when it has `#[derive(ShaderType)]` too
//~        ^ `Inner` is not a type that a shader can share with the host
//~        ^ `Inner` is not a shader type of fixed size
}

fn main() {}
