#[derive(WgslStruct)]
struct Light where Self: Sized {
    #[shader(size(16))]
    r#color: Vec3<f32>,
    #[doc = "not a shader attribute"]
    #[shader(align(32), size(32))]
    intensity: f32,
    lamps: [Lamp; 4],
}
