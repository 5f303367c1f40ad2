pub use bufkit_derive::ShaderType;
