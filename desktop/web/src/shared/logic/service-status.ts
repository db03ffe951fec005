import { createStore } from "zustand/vanilla";
import type { ServiceWatch } from "@tarvik/api/client";

export interface ServiceState {
  // False from a call that could not reach the service (or got no answer in time) until the next answer.
  reachable: boolean;
}

// What the main window knows of the service from its REST calls: the one offline notice follows it, and a refused
// sign-in sends the student to sign in again.
export class ServiceStatus implements ServiceWatch {
  readonly store = createStore<ServiceState>(() => ({ reachable: true }));
  private readonly lostListeners = new Set<() => void>();

  get reachable(): boolean {
    return this.store.getState().reachable;
  }

  answered = () => {
    if (!this.reachable) this.store.setState({ reachable: true });
  };

  unreachable = () => {
    if (this.reachable) this.store.setState({ reachable: false });
  };

  signInLost = () => {
    this.answered();
    for (const listener of this.lostListeners) listener();
  };

  onSignInLost(listener: () => void): () => void {
    this.lostListeners.add(listener);
    return () => this.lostListeners.delete(listener);
  }

  // Runs `listener` each time the service answers again after it could not be reached.
  onBack(listener: () => void): () => void {
    return this.store.subscribe((state, previous) => {
      if (state.reachable && !previous.reachable) listener();
    });
  }
}
