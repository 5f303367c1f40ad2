//! Fixtures and helpers for the end-to-end tests in `tests/`.
