/* A program that does nothing: what starting and ending a static program
 * costs, for bench/help.sh. */
int main(void) { return 0; }
