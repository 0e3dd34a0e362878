// A transport whose answers the test gives one call at a time, when it wants: each call waits until
// the test resolves or rejects it, so a test can cancel or start runs while a request is out.
import type { CommandArgs, EventHandler, Transport } from "../../../shell/bridge";

export interface PendingCall {
  name: string;
  args: CommandArgs;
  resolve(value: unknown): void;
  reject(text: string): void;
}

/** The cloud's commands: their calls wait for the test; every other call is answered null at once. */
const SCRIPTED = ["translate_image_b64", "detect_boxes_only", "translate_image_regions", "pdf_text_translate"];

export class ScriptedTransport implements Transport {
  constructor(private readonly scripted: readonly string[] = SCRIPTED) {}

  /** Every scripted call, in the order it was made. */
  readonly calls: PendingCall[] = [];
  private taken = 0;
  private wake: (() => void) | null = null;
  /** Names answered at once with a fixed value instead of waiting for the test. */
  private readonly fixed = new Map<string, unknown>();

  answerAlways(name: string, value: unknown): this {
    this.fixed.set(name, value);
    return this;
  }

  invoke(name: string, args: CommandArgs): Promise<unknown> {
    if (this.fixed.has(name)) return Promise.resolve(this.fixed.get(name));
    if (!this.scripted.includes(name)) return Promise.resolve(null);
    return new Promise((resolve, reject) => {
      this.calls.push({ name, args, resolve, reject: (text) => reject(text) });
      this.wake?.();
    });
  }

  windowLabel(): string {
    return "main";
  }

  addListener(_event: string, _handler: EventHandler): () => void {
    return () => {};
  }

  /** The next call not yet taken, once it has been made (fails after `timeoutMs` without one). */
  async next(timeoutMs = 10000): Promise<PendingCall> {
    const deadline = Date.now() + timeoutMs;
    while (this.calls.length <= this.taken) {
      if (Date.now() > deadline) throw new Error(`no call after ${this.taken} calls`);
      await new Promise<void>((resolve) => {
        this.wake = resolve;
        setTimeout(resolve, 50);
      });
      this.wake = null;
    }
    return this.calls[this.taken++]!;
  }

  /** Calls made but not yet taken by `next`. */
  get untaken(): number {
    return this.calls.length - this.taken;
  }
}
