// `ArrayLength` belongs to a struct that ends in a runtime-sized array, once.
use bufkit::{ArrayLength, ShaderType};

#[derive(ShaderType)]
struct Two {
    a: ArrayLength,
    b: bufkit::ArrayLength,
}

#[derive(ShaderType)]
struct WithRuntimeArray {
    len: ArrayLength,
    other: <u32 as Trait>::ArrayLength,
    not_counted: [ArrayLength; 1],
    #[shader(size(runtime))]
    data: Vec<u32>,
}

trait Trait {
    type ArrayLength;
}

impl Trait for u32 {
    type ArrayLength = u32;
}

fn main() {}

// expect: 6:8: `ArrayLength` type can only be used within a struct containing a runtime-sized array marked as `#[shader(size(runtime))]`!
// expect: 7:8: only one field can use the `ArrayLength` type!
// expect: 13:12: only one field can use the `ArrayLength` type!
