// An empty fixed-size array, and one whose size overflows a u64, are errors where the derived struct's layout
// reads them: at the field's type, in the evaluation of that struct's `METADATA`.
use bufkit::ShaderType;

#[derive(ShaderType)]
struct Empty {
    a: u32,
    empty: [u32; 0],
//~        ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
//~        ^ evaluation of `<Empty as bufkit::ShaderType>::METADATA` failed here
}

#[derive(ShaderType)]
struct Nested {
    a: u32,
    inner: [[u32; 0]; 4],
//~        ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
    #[shader(size(runtime))]
    tail: Vec<[f32; 0]>,
}

#[derive(ShaderType)]
struct Huge {
    a: u32,
    huge: [[u32; 1 << 40]; 1 << 40],
//~       ^ the size of this array overflows u64
}

#[derive(ShaderType)]
struct Aligned {
    #[shader(align(16))]
//~                ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
    empty: [u32; 0],
//~        ^ a fixed-size array needs at least one element: `[T; 0]` has no WGSL layout
}

const _: u64 = Empty::METADATA.min_size().get();
const _: u64 = Nested::METADATA.min_size().get();
const _: u64 = Huge::METADATA.min_size().get();
const _: u64 = Aligned::METADATA.min_size().get();

fn main() {}
