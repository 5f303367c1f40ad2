r#"raw"# b"bytes" 1.5e3f32 0x1f 'a '\n' /* /* nested */ */ // line
/// doc
