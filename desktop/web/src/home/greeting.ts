// "Good morning" before noon, "Good afternoon" before six, else "Good evening"; then the name when known.
export function greeting(hour: number, name: string | null): string {
  const part = hour < 12 ? "Good morning" : hour < 18 ? "Good afternoon" : "Good evening";
  return name ? `${part}, ${name}` : part;
}
