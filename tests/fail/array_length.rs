// `ArrayLength` belongs to a struct that ends in a runtime-sized array, once.
use bufkit::{ArrayLength, ShaderType};

#[derive(ShaderType)]
struct Two {
    a: ArrayLength,
//~    ^ `ArrayLength` type can only be used within a struct containing a runtime-sized array marked as `#[shader(size(runtime))]`!
    b: bufkit::ArrayLength,
//~    ^ only one field can use the `ArrayLength` type!
}

#[derive(ShaderType)]
struct WithRuntimeArray {
    len: ArrayLength,
    other: <u32 as Trait>::ArrayLength,
//~        ^ only one field can use the `ArrayLength` type!
    not_counted: [ArrayLength; 1],
    #[shader(size(runtime))]
    data: Vec<u32>,
}

#[derive(ShaderType)]
struct Counted {
    count: bufkit::AtomicCount,
//~        ^ `AtomicCount` type can only be used within a struct containing a runtime-sized array marked as `#[shader(size(runtime))]`!
    items: [u32; 4],
}

trait Trait {
    type ArrayLength;
}

impl Trait for u32 {
    type ArrayLength = u32;
}

fn main() {}
