pub mod flatten;
pub mod gpu;
pub mod naga_layout;
pub mod shapes;
pub mod vertex_shapes;
