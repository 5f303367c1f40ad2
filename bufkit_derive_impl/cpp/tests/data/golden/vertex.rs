#[derive(VertexLayout)]
#[vertex(instance, location(3))]
struct Instance<'a> where Self: Sized {
    offset: Vec2<f32>,
    #[vertex(location(8))]
    r#color: Unorm8x4,
    #[doc = "not a vertex attribute"]
    tag: &'a u32,
}
