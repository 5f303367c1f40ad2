#[derive(ShaderType)]
pub struct G<'a, T: Copy, const N: usize = 4>
where
    T: Default
{
    a: [T; N],
    #[shader(align(8))]
    b: Ref<'a, u32>
}
