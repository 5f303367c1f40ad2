/// Documentation and other attributes stay out of the expansion.
#[derive(ShaderType)]
#[repr(C)]
struct B {
    a: u32,
    pub(crate) b: [f32; 2],
}
