import type { CommandArgs, EventHandler, Transport } from "../shell/bridge";

export interface Call {
  name: string;
  args: CommandArgs;
}

type Answer = unknown | ((args: CommandArgs) => unknown);

/**
 * A transport that records every call and answers from a table: a value resolves, an Error (or a
 * function that throws) rejects. Names without an answer resolve with null.
 */
export class FakeTransport implements Transport {
  readonly calls: Call[] = [];
  readonly listeners = new Map<string, Set<EventHandler>>();
  label: string | Error = "main";
  private readonly answers = new Map<string, Answer>();

  answer(name: string, value: Answer): this {
    this.answers.set(name, value);
    return this;
  }

  invoke(name: string, args: CommandArgs): Promise<unknown> {
    this.calls.push({ name, args });
    const answer = this.answers.get(name);
    try {
      const value = typeof answer === "function" ? (answer as (a: CommandArgs) => unknown)(args) : answer;
      if (value instanceof Error) return Promise.reject(value);
      return Promise.resolve(value ?? null);
    } catch (e) {
      return Promise.reject(e);
    }
  }

  windowLabel(): string {
    if (this.label instanceof Error) throw this.label;
    return this.label;
  }

  addListener(event: string, handler: EventHandler): () => void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => set.delete(handler);
  }

  /** Delivers an event as the shell would. */
  emit(event: string, payload: unknown): void {
    for (const handler of this.listeners.get(event) ?? []) handler(payload);
  }

  callsOf(name: string): CommandArgs[] {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }
}
