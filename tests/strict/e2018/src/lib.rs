//! Shader types of a 2018-edition crate under every lint.

include!("../../structs.rs");
