'use strict';
// The live strip chart: columns of 0.2 mm (the lowest and highest sample of
// each, in uV) drawn at 25 mm/s on ECG paper, the main channel at 10 mm/mV
// and the DC/pacing channel below at a scale that fits it, beat labels above.
// Blocks arrive 20 times a second; they are played out at paper speed, so the
// trace moves smoothly, about a fifth of a second behind the device.
(function () {
  const PX_PER_MM = 5;            // one column of 0.2 mm per pixel
  const COLUMNS_PER_S = 125;      // 25 mm/s
  const MAIN_MM_PER_MV = 10;
  const DELAY_S = 0.2;            // playout delay: absorbs the blocks' jitter
  const MAIN_BAND_MM = 50, DC_BAND_MM = 20, LABEL_MM = 5;

  class Strip {
    constructor(canvas) {
      this.canvas = canvas;
      this.ctx = canvas.getContext('2d');
      this.width = canvas.width;
      this.columns = [];          // pending: {column, main: [lo, hi], dc: [lo, hi], label}
      this.drawnUpTo = -1;        // last column drawn
      this.epoch = -1;
      this.frozen = false;
      this.dcScale = 1;           // mm per mV of the DC band
      this.stats = { frames: 0, blocks: 0, skipped: 0, columns: 0, labels: 0, lastSequence: 0 };
      this.clock = null;          // {column, time}: which column is due when
      this.labels = new Map();
      this.paper = this.makePaper();
      this.clear();
      requestAnimationFrame((t) => this.frame(t));
    }

    makePaper() {
      const paper = document.createElement('canvas');
      paper.width = this.width; paper.height = this.canvas.height;
      const g = paper.getContext('2d');
      g.fillStyle = '#fff8f6'; g.fillRect(0, 0, paper.width, paper.height);
      for (let mm = 0; mm * PX_PER_MM <= Math.max(paper.width, paper.height); mm++) {
        g.strokeStyle = mm % 5 === 0 ? '#f0b4a8' : '#fbe0da';
        g.lineWidth = mm % 5 === 0 ? 1 : 0.5;
        const p = mm * PX_PER_MM + 0.5;
        g.beginPath(); g.moveTo(p, 0); g.lineTo(p, paper.height); g.stroke();
        g.beginPath(); g.moveTo(0, p); g.lineTo(paper.width, p); g.stroke();
      }
      return paper;
    }

    clear() {
      this.ctx.drawImage(this.paper, 0, 0);
      this.drawnUpTo = -1;
    }

    // A block from the server: {epoch, column, main, dc, beats, sequence}.
    add(block) {
      if (this.stats.lastSequence && block.sequence !== this.stats.lastSequence + 1)
        this.stats.skipped += block.sequence - this.stats.lastSequence - 1;
      this.stats.lastSequence = block.sequence;
      this.stats.blocks++;
      if (block.epoch !== this.epoch) {
        this.epoch = block.epoch;
        this.columns = [];
        this.clock = null;
        this.clear();
      }
      for (const [column, label] of block.beats) this.labels.set(column, label);
      const count = block.main.length / 2;
      for (let i = 0; i < count; i++) {
        this.columns.push({ column: block.column + i,
          main: [block.main[2 * i] / 1000, block.main[2 * i + 1] / 1000],
          dc: [block.dc[2 * i] / 1000, block.dc[2 * i + 1] / 1000] });
      }
      if (!this.clock) this.clock = { column: block.column, time: performance.now() / 1000 + DELAY_S };
    }

    setFrozen(frozen) { this.frozen = frozen; }

    frame(now) {
      requestAnimationFrame((t) => this.frame(t));
      if (!this.clock || this.frozen) return;
      const due = this.clock.column + Math.floor((now / 1000 - this.clock.time) * COLUMNS_PER_S);
      let drew = 0;
      while (this.columns.length && this.columns[0].column <= due) {
        this.drawColumn(this.columns.shift());
        drew++;
      }
      // Far behind (a hidden tab, a slow machine): catch up rather than lag.
      if (this.columns.length > COLUMNS_PER_S * 2) {
        this.clock = { column: this.columns[0].column, time: now / 1000 };
      }
      if (drew) { this.stats.frames++; this.stats.columns += drew; }
    }

    drawColumn(c) {
      const g = this.ctx;
      const x = c.column % this.width;
      // The sweep: paper ahead of the newest column is cleared.
      g.drawImage(this.paper, x, 0, 8, this.canvas.height, x, 0, 8, this.canvas.height);
      const mainZero = (LABEL_MM + MAIN_BAND_MM / 2) * PX_PER_MM;
      const dcZero = (LABEL_MM + MAIN_BAND_MM + DC_BAND_MM / 2) * PX_PER_MM;
      const dcPeak = Math.max(Math.abs(c.dc[0]), Math.abs(c.dc[1]));
      if (dcPeak * this.dcScale > DC_BAND_MM / 2) this.dcScale = (DC_BAND_MM / 2) / dcPeak;
      this.segment(x, mainZero, c.main, MAIN_MM_PER_MV, '#1b2a4a', this.last && this.last.main);
      this.segment(x, dcZero, c.dc, this.dcScale, '#0b5cad', this.last && this.last.dc);
      const label = this.labels.get(c.column);
      if (label !== undefined) {
        g.fillStyle = '#7a1f12'; g.font = 'bold 14px sans-serif'; g.textAlign = 'center';
        g.fillText(label, x, LABEL_MM * PX_PER_MM + 12);
        this.labels.delete(c.column);
        this.stats.labels++;
      }
      this.last = x === 0 ? null : c;
      this.drawnUpTo = c.column;
    }

    segment(x, zero, range, mmPerMv, colour, previous) {
      const g = this.ctx;
      const y = (mv) => zero - mv * mmPerMv * PX_PER_MM;
      let top = y(range[1]), bottom = y(range[0]);
      if (previous) { // join to the column before: no gaps in a steep slope
        top = Math.min(top, y(previous[0])); bottom = Math.max(bottom, y(previous[1]));
      }
      g.strokeStyle = colour; g.lineWidth = 1.3;
      g.beginPath(); g.moveTo(x + 0.5, top - 0.5); g.lineTo(x + 0.5, bottom + 0.5); g.stroke();
    }
  }

  window.OrvoStrip = Strip;
})();
