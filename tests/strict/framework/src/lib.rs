//! An engine that hands its users bufkit and its derives, so that they need no dependency of their own on it.

pub use bufkit;
pub use bufkit::{ShaderType, VertexLayout, WgslStruct};
