//! Shader types of a 2015-edition crate under every lint.

extern crate bufkit;

include!("../../structs.rs");
