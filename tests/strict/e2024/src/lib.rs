//! Shader types of a 2024-edition crate under every lint.

include!("../../structs.rs");
