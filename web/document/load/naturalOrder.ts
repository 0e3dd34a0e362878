// Digits compare by value, letters without regard to case or accents.
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

export function compareNatural(a: string, b: string): number {
  return collator.compare(a, b);
}

/** A sorted copy; entries with equal names keep their order (Array.prototype.sort is stable). */
export function sortNatural<T>(entries: readonly T[], nameOf: (entry: T) => string): T[] {
  return [...entries].sort((a, b) => compareNatural(nameOf(a), nameOf(b)));
}
