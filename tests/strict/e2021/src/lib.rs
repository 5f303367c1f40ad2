//! Shader types of a 2021-edition crate under every lint.

include!("../../structs.rs");
