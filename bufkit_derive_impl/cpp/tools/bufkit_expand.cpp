// Placeholder; the expansion tool lands with the lexer.
int main() { return 0; }
