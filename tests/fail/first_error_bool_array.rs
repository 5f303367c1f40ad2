// An array of `bool`: the errors at the array type cover all of it, the brackets the derive copies included.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^^^^^^^^^^ `bool` is not a shader type of fixed size
struct S {
    a: [bool; 4],
//~    ^^^^^^^^^ `bool` is not a shader type of fixed size
}

fn main() {}
