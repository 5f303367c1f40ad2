#[derive(ShaderType)]
pub struct S<'a, T: Copy, const N: usize> where T: Clone {
    #[shader(align(16), size(32))]
    a: [T; N],
    /// doc
    b: &'a u32,
    #[shader(size(runtime))]
    c: Vec<u32>,
}
