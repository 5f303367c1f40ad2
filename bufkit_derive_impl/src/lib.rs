//! Placeholder until the exchange lands.
extern crate proc_macro;
use proc_macro::TokenStream;

pub fn derive_shader_type(_input: TokenStream, _root: TokenStream) -> TokenStream {
    TokenStream::new()
}
